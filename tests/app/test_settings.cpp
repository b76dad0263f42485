// What the window remembers between starts (each test has an empty settings
// folder of its own, see tests/TestMain.cpp), the switches that win over it,
// and a configuration file handed over on the command line.
#include "AppFixture.h"

#include "app/CommandHistory.h"
#include "app/CommandLine.h"
#include "config/ConfigFiles.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>

namespace {

QStringList recentMenuTexts(const TFormMain& form) {
    QStringList texts;
    for (const QAction* a : form.RecentFilesMenu->actions())
        texts << a->text();
    return texts;
}

} // namespace

TEST(WindowPlace, OnlyAPlaceInsideOneScreenFits) {
    const QList<QRect> screens{QRect(0, 0, 1024, 738), QRect(1024, 0, 1920, 1050)};
    const struct {
        QRect frame;
        bool fits;
    } cases[] = {
        {QRect(10, 10, 900, 700), true},
        {QRect(1100, 20, 1800, 1000), true},
        {QRect(0, 0, 1024, 738), true},
        {QRect(0, 0, 1180, 720), false},   // wider than the small screen
        {QRect(900, 10, 400, 300), false}, // across both: its frame is cut
        {QRect(3000, 10, 400, 300), false},
        {QRect(-400, 10, 400, 300), false}, // a screen left of these is gone
        {QRect(), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(placeFitsScreens(c.frame, screens), c.fits)
            << c.frame.x() << "," << c.frame.y() << " " << c.frame.width() << "x" << c.frame.height();
    }
}

TEST_F(AppTest, ChoicesSurviveARestart) {
    const QString folder = QDir(dir.path()).filePath(QStringLiteral("configs"));
    QDir().mkpath(folder);
    {
        auto form = makeForm();
        form->ui.Englisch1->trigger();
        form->ui.CheckBoxEasy->click(); // the full view
        form->commandHistory->record(QStringLiteral("c 34"));
        form->commandHistory->record(QStringLiteral("c 1b"));
        form->SaveDialogConfig->choose(folder + QStringLiteral("/config_0012345.xml"));
        for (const char* name : {"a.xml", "b.xml", "c.xml", "d.xml", "e.xml", "f.xml"})
            form->rememberConfigFile(folder + '/' + QLatin1String(name));
        form->close();
    }
    auto form = makeForm();
    EXPECT_EQ(form->languageCode, QLatin1String("EN"));
    EXPECT_TRUE(form->ui.Englisch1->isChecked());
    EXPECT_EQ(form->windowTitle(), QLatin1String("Tarvo Programmer"));
    EXPECT_FALSE(form->lumoView);
    EXPECT_TRUE(form->ui.CheckBoxEasy->isChecked());
    EXPECT_EQ(form->commandHistory->entries(), (QStringList{"c 34", "c 1b"}));
    EXPECT_EQ(form->SaveDialogConfig->directory(), folder);
    // Five, the newest first.
    EXPECT_EQ(recentMenuTexts(*form), (QStringList{"&1 f.xml", "&2 e.xml", "&3 d.xml", "&4 c.xml", "&5 b.xml"}));
    // Up brings back the last start's command.
    form->commandHistory->previous();
    EXPECT_EQ(form->ui.EditManualCommand->text(), QLatin1String("c 1b"));
}

TEST_F(AppTest, SwitchWinsOverTheStoredChoiceForThatStartOnly) {
    {
        TProgramSettings stored;
        stored.setLanguage(QStringLiteral("EN"));
        stored.setLumoView(false);
    }
    {
        auto form = makeForm({QStringLiteral("DE")});
        EXPECT_EQ(form->languageCode, QLatin1String("DE"));
        EXPECT_EQ(form->windowTitle(), QLatin1String("Tarvo Programmierer"));
        EXPECT_FALSE(form->lumoView); // no view switch: the stored view
        form->close();
    }
    TProgramSettings stored;
    EXPECT_EQ(stored.language(), QLatin1String("EN"));
    {
        auto form = makeForm({QStringLiteral("ADVANCED")});
        EXPECT_EQ(form->languageCode, QLatin1String("EN"));
    }
    // An unknown stored language is no choice.
    stored.setLanguage(QStringLiteral("XX"));
    stored.sync();
    auto form = makeForm();
    EXPECT_EQ(form->languageCode, QLatin1String("DE"));
}

TEST_F(AppTest, WindowPlaceIsRestoredOnlyWhereItFitsTodaysScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QRect inside;
    {
        auto form = makeForm();
        form->show();
        // The window's own smallest size, placed inside the screen.
        inside = QRect(screen.topLeft() + QPoint(3, 5), form->minimumSizeHint().boundedTo(screen.size() - QSize(8, 8)));
        form->setGeometry(inside);
        form->close();
    }
    {
        auto form = makeForm();
        EXPECT_EQ(form->geometry().topLeft(), inside.topLeft());
    }
    TProgramSettings stored;
    stored.setWindowPlace(TWindowPlace{QRect(screen.right() + 500, 10, 400, 300), false});
    stored.sync();
    auto form = makeForm();
    EXPECT_TRUE(screen.contains(form->geometry().topLeft())) << form->geometry().x();
}

TEST_F(AppTest, LastPortIsChosenWhileItIsPluggedIn) {
    FakeSysfs sysfs(TtyList{{"ttyUSB0", "cp210x"}, {"ttyUSB1", "cp210x"}, {"ttyACM0", "cdc_acm"}});
    const struct {
        const char* stored;
        const char* chosen;
    } cases[] = {
        {"", "ttyUSB1(cp210x1)"},                 // none: the last adapter of the kind
        {"ttyUSB0(cp210x0)", "ttyUSB0(cp210x0)"}, // plugged in
        {"ttyUSB7(cp210x7)", "ttyUSB1(cp210x1)"}, // not plugged in
        {"ttyACM0(cdc_acm0)", "ttyUSB1(cp210x1)"}, // not the adapter of the 19200-baud mode
    };
    for (const auto& c : cases) {
        {
            TProgramSettings stored;
            stored.setLastPort(QLatin1String(c.stored));
        }
        auto form = makeForm();
        form->sysfsRoot = sysfs.root();
        form->PortListAndChoice();
        EXPECT_EQ(form->ui.ComboBoxComPort->currentText(), QLatin1String(c.chosen)) << c.stored;
    }
}

TEST_F(AppTest, FileOnTheCommandLineIsLoadedAsAConfigurationOnceShown) {
    const QString file = QDir(dir.path()).filePath(QStringLiteral("config_0000000.xml"));
    {
        auto form = makeForm();
        form->ui.EditAlarmNrLumo->setText(QStringLiteral("0301234"));
        ASSERT_TRUE(form->findChild<CConfigFiles*>()->saveTo(file));
    }
    const TCommandLine cl = EvaluateCommandLine({QStringLiteral("en"), file, QStringLiteral("no-such-file.xml")});
    EXPECT_EQ(cl.files, QStringList{file});
    EXPECT_EQ(EvaluateCommandLine({QUrl::fromLocalFile(file).toString()}).files, QStringList{file});

    auto form = makeForm({file});
    EXPECT_TRUE(form->ui.EditAlarmNrLumo->text().isEmpty());
    FakeSysfs sysfs(TtyList{{"ttyUSB0", "cp210x"}});
    form->sysfsRoot = sysfs.root();
    form->show();
    EXPECT_EQ(form->ui.EditAlarmNrLumo->text(), QLatin1String("0301234"));
    EXPECT_EQ(recentMenuTexts(*form), QStringList{QStringLiteral("&1 config_0000000.xml")});

    // A recent file that is gone: said in red and taken off the list.
    QFile::remove(file);
    form->RecentFilesMenu->actions().first()->trigger();
    EXPECT_EQ(form->statusColour(), StatusColour::Red);
    EXPECT_TRUE(form->ui.EditStatusBar->text().contains(file));
    EXPECT_FALSE(form->RecentFilesMenu->isEnabled());
    form->close();
}
