// Saves a picture of every shown tab of the window in both views (and one
// language per argument) for looking over the layout:
//   app_screenshots <out dir> [language code...]
// Run it where languages.xml can be found (for example in build/.../bin).
#include "app/UnitMain.h"

#include <QApplication>
#include <QDir>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QStringList languages;
    for (int i = 2; i < argc; ++i)
        languages << QString::fromLocal8Bit(argv[i]);
    if (languages.isEmpty())
        languages << QStringLiteral("EN");
    QDir().mkpath(out);
    for (const QString& lang : languages) {
        for (bool advanced : {false, true}) {
            QStringList args{lang, QStringLiteral("LOGFILE")};
            if (advanced)
                args << QStringLiteral("ADVANCED");
            TFormMain form(args);
            form.resize(1280, 800);
            form.show();
            // Show what the tabs hold, as after a connection in the full view.
            form.ui.GroupBoxAudio->setVisible(true);
            form.setTabShown(form.ui.TabSheetTrivane, advanced);
            form.setTabShown(form.ui.TabSheetConfiguration_2, advanced);
            for (int i = 0; i < form.ui.PageControlMain->count(); ++i) {
                if (!form.ui.PageControlMain->isTabVisible(i))
                    continue;
                form.ui.PageControlMain->setCurrentIndex(i);
                app.processEvents();
                const QString name =
                    QStringLiteral("%1/%2_%3_%4.png")
                        .arg(out, lang, advanced ? QStringLiteral("full") : QStringLiteral("lumo"),
                             form.ui.PageControlMain->widget(i)->objectName());
                form.grab().save(name);
            }
            form.logFile.close();
        }
    }
    return 0;
}
