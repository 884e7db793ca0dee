#include "orlo/console/translations.h"

#include "orlo/base/log.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace orlo {

bool InstallQtChineseTranslations(QCoreApplication& app) {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto* translator = new QTranslator(&app);
    // "qt_zh_CN" gathers the Qt modules' catalogues; "qtbase_zh_CN" is the one that matters.
    for (const char* catalogue : {"qtbase_zh_CN", "qt_zh_CN"}) {
        if (translator->load(QString::fromLatin1(catalogue), folder)) {
            QCoreApplication::installTranslator(translator);
            return true;
        }
    }
    delete translator;
    Log(LogLevel::Warning, "Qt's Chinese translations are not installed in " + folder.toStdString() +
                               "; dialogs speak English");
    return false;
}

}  // namespace orlo
