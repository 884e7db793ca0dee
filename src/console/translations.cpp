#include "orlo/console/translations.h"

#include "orlo/base/log.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <utility>

namespace orlo {
namespace {

// The kinds the file dialog shows for folders and drives: Qt's Chinese catalogue has no
// entries for them, so a folder read "Folder" among Chinese columns.
class FileKindTranslator final : public QTranslator {
public:
    using QTranslator::QTranslator;
    QString translate(const char* context, const char* source, const char*, int) const override {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0) return {};
        static const std::pair<const char*, const char*> kinds[] = {
            {"Folder", "文件夹"},   {"File Folder", "文件夹"}, {"Drive", "驱动器"}, {"File", "文件"},
            {"%1 File", "%1 文件"}, {"Shortcut", "快捷方式"},  {"Alias", "替身"},   {"Unknown", "未知"}};
        for (const auto& [english, chinese] : kinds)
            if (qstrcmp(source, english) == 0) return QString::fromUtf8(chinese);
        return {};
    }
    bool isEmpty() const override { return false; }
};

}  // namespace

bool InstallQtChineseTranslations(QCoreApplication& app) {
    // Dates, sizes and numbers the way a Chinese system writes them (the file dialogs' columns).
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    QCoreApplication::installTranslator(new FileKindTranslator(&app));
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
