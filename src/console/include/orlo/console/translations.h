#pragma once
// Qt's own texts (file dialogs, standard buttons, context menus of edit boxes) in Chinese,
// to match the console's captions.

class QCoreApplication;

namespace orlo {

// Installs Qt's Simplified Chinese translations from Qt's translations folder into `app`.
// False, with the window left in Qt's English, when they are not installed.
bool InstallQtChineseTranslations(QCoreApplication& app);

}  // namespace orlo
