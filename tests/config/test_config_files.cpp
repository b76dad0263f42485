// The save and load commands on the offscreen window: exact bytes for a
// window state in both views, the documents of the field loading as they
// should, templates, the two action steps, failure reports.
#include "ConnFixture.h"

#include "config/ConfigDocument.h"
#include "config/ConfigFiles.h"
#include "session/HeadlessFront.h"
#include "session/UnitSession.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTimer>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

// Reads the whole file as raw bytes, so saved documents compare byte for byte with the fixtures.
std::string readFile(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Stands in for the file dialogs: answers with a path or cancels, and
// remembers what it was shown.
class FakeDialogs : public IFileDialogRunner {
public:
    // Counts each call and records the proposed file name and whether a save dialog was asked for.
    // An empty answer cancels and returns false; otherwise the answer becomes the dialog's chosen
    // file name and true is returned.
    bool execute(TFileDialogSpec& dialog, bool save, QWidget*) override {
        ++calls;
        shownName = dialog.fileName();
        shownSave = save;
        if (answer.isEmpty())
            return false;
        dialog.setFileName(answer);
        return true;
    }
    QString answer;
    QString shownName;
    bool shownSave = false;
    int calls = 0;
};

class ConfigFilesTest : public ConnTest {
protected:
    // Passing ADVANCED to makeForm gives the full view, an empty list the Lumo view. The form
    // takes ownership of the fake dialogs, and dialogs keeps only a raw pointer so the test can
    // set answers and read what was shown.
    void make(bool fullView) {
        makeForm(fullView ? QStringList{QStringLiteral("ADVANCED")} : QStringList{});
        auto d = std::make_unique<FakeDialogs>();
        dialogs = d.get();
        form->fileDialogs = std::move(d);
        QComboBox* ring = form->ui.ComboBoxRingType;
        // Pads the ring-type list to at least four entries, so the indices 0 to 3 exist and 4 is
        // the first invalid one.
        while (ring->count() < 4)
            ring->addItem(QStringLiteral("ring %1").arg(ring->count()));
    }
    CConfigFiles& files() { return *form->findChild<CConfigFiles*>(); }

    QLineEdit* edit(const char* name) { return form->findChild<QLineEdit*>(QLatin1String(name)); }
    QAbstractButton* box(const char* name) { return form->findChild<QAbstractButton*>(QLatin1String(name)); }
    QAbstractButton* button(const char* name) { return box(name); }

    // A window state set without running any rule (so the groups' rules do
    // not rewrite it); the unit model takes what the view then shows.
    void put(const char* name, const QString& text) {
        QLineEdit* e = edit(name);
        ASSERT_NE(e, nullptr) << name;
        {
            QSignalBlocker b(e);
            e->setText(text);
        }
        files().takeViewIntoModel();
    }
    void put(const char* name, bool on) {
        QAbstractButton* c = box(name);
        ASSERT_NE(c, nullptr) << name;
        QSignalBlocker b(c);
        // An auto-exclusive button that is checked stays checked when told to uncheck, so
        // exclusivity is switched off for the change and restored right after it.
        const bool ex = c->autoExclusive();
        c->setAutoExclusive(false);
        c->setChecked(on);
        c->setAutoExclusive(ex);
        // Signals are unblocked before the model takes the view, as in the text overload, whose
        // blocker scope has closed by then.
        b.unblock();
        files().takeViewIntoModel();
    }

    QString writeDoc(const std::string& bytes, const char* name = "in.xml") {
        // Writes the bytes unchanged into the test folder; with the default name a later call
        // overwrites the earlier file.
        const QString path = dir.filePath(QLatin1String(name));
        std::ofstream(path.toStdString(), std::ios::binary) << bytes;
        return path;
    }
    // A document with the given element lines (without the TAB).
    QString doc(const std::string& lines, const char* root = "wurzelQUILLON") {
        // The lines go in as given, so callers supply each line's TAB and LF; root lets a test
        // write a document with another root element name.
        return writeDoc(std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<") + root + ">\n" + lines +
                        "</" + root + ">\n");
    }

    // Every kind of value: empty edits, blanks kept, each entity, no ring
    // selection, flags both ways, one off-hook mode.
    void goldenState() {
        // Every text control of both views is emptied and every flag control cleared first, so
        // nothing left from the form's start reaches the saved bytes; index rows are skipped, and
        // the ring selection is cleared below.
        const auto& t = config::elementTable();
        for (const auto& e : t) {
            for (const char* name : {e.lumoControl, e.fullControl}) {
                if (e.form == config::ValueForm::Text)
                    put(name, QString());
                else if (e.form == config::ValueForm::Flag)
                    put(name, false);
            }
        }
        // Serial number and firmware differ between the two views, so the saved bytes show which
        // view's control each row was read from.
        put("EditSerialNumber", QStringLiteral("0012300042"));
        put("EditSerialNumberLumo", QStringLiteral("0012300042L"));
        put("EditFirmware", QStringLiteral("F6.04.17"));
        put("EditFirmwareLumo", QStringLiteral("F6.04.17L"));
        put("EditFeaturePack", QStringLiteral("7FDF"));
        put("EditPreAlarm", QStringLiteral("6"));
        put("EditMic", QStringLiteral("30"));
        put("CheckBoxMic", true);
        put("EditTV_DTMF_On", QStringLiteral("100"));
        // Index -1 leaves the ring-type list with no entry selected.
        form->ui.ComboBoxRingType->setCurrentIndex(-1);
        put("CheckBoxGroupRing", true);
        put("EditPin", QStringLiteral("1234"));
        put("EditAc", QStringLiteral("a&b<c>d\"e'f"));
        put("EditRangeAl", QStringLiteral("  5"));
        put("EditRangeRssi", QStringLiteral(" 7"));
        put("EditAlarmNr", QStringLiteral("0049 89 123"));
        put("EditAlarmNrLumo", QStringLiteral("112"));
        put("CheckBoxAlarmNrLumo", true);
        put("CheckBoxDialPause", true);
        put("ShowSARI", QStringLiteral("00000044320"));
        put("EditPark", QStringLiteral("00000044320"));
        put("EditParkLen", QStringLiteral("31"));
        put("EditParkCS", QStringLiteral("6"));
        put("EditBusyNoTwo", QStringLiteral("*31#"));
        put("EditBusyNoFourLumo", QStringLiteral("4444"));
        put("EditPCNummer", QStringLiteral("<pc>"));
        // Checks one of the four off-hook radio buttons.
        put("RadioButtonOffHook_2", true);
        put("CheckBoxConfirmation", true);
        put("EditOnHook", QStringLiteral("255"));
        put("CheckBoxHospitalTarvoSoS", true);
        put("CheckBoxMicDelay", true);
    }

    // Owned by the form; valid only until form is reset and make builds a new one.
    FakeDialogs* dialogs = nullptr;
};

} // namespace

// ------------------------------------------------------------------ saving

TEST_F(ConfigFilesTest, SavedBytesMatchTheFixtureInBothViews) {
    // Each view builds its own form, saves to its own file and destroys the form with form.reset
    // before the next round.
    for (bool full : {false, true}) {
        SCOPED_TRACE(full ? "full view" : "Lumo view");
        make(full);
        goldenState();
        // The dialog's proposed name config_0000042.xml is built from this serial number.
        form->deviceSerialNumber = 42;
        const QString path = dir.filePath(full ? QStringLiteral("full.xml") : QStringLiteral("lumo.xml"));
        dialogs->answer = path;
        // Triggering the menu action runs the save dialog, here the fake answering with path.
        form->ui.Speichernunter->trigger();
        EXPECT_TRUE(dialogs->shownSave);
        EXPECT_EQ(dialogs->shownName, QStringLiteral("config_0000042.xml"));
        // The options word of the boxes: hospital (0004), mic delay (8000), fixed bit (0010).
        EXPECT_EQ(form->ui.EditOptionsBronda->text(), QStringLiteral("8014"));
        const std::string fixture =
            std::string(CONFIG_FIXTURES) + (full ? "/golden_full.xml" : "/golden_lumo.xml");
        // The whole file must equal the stored fixture byte for byte, so any change in element
        // order, escaping or line ends shows here.
        EXPECT_EQ(readFile(path), readFile(QString::fromStdString(fixture)));
        // A save that works leaves no error recorded.
        EXPECT_EQ(form->xmlErrorCode, 0);
        form.reset();
    }
}

TEST_F(ConfigFilesTest, CancelledSaveChangesNothing) {
    make(true);
    // The options word field holds ABCD before a save that will be cancelled.
    put("EditOptionsBronda", QStringLiteral("ABCD"));
    form->ui.Speichernunter->trigger();
    EXPECT_EQ(dialogs->calls, 1);
    // No serial number was set, so the proposal is built from 0.
    EXPECT_EQ(dialogs->shownName, QStringLiteral("config_0000000.xml"));
    // The options word is rendered only once a save goes ahead; a cancelled dialog leaves the
    // field as it was.
    EXPECT_EQ(form->ui.EditOptionsBronda->text(), QStringLiteral("ABCD"));
    // The only file in the folder is languages.xml, so the cancelled save wrote nothing.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("languages.xml")});
}

TEST_F(ConfigFilesTest, EveryFailedSaveIsShownAndLoggedTheFirstStaysRecorded) {
    make(true);
    const QString bad = dir.filePath(QStringLiteral("missing/config.xml"));
    // A path inside a folder that does not exist cannot be opened for writing; the failure is
    // recorded as code 14 with its text and shown in red after the prefix " NOTE: config file: ".
    EXPECT_FALSE(files().saveTo(bad));
    EXPECT_EQ(form->xmlErrorCode, 14);
    EXPECT_EQ(form->xmlErrorText, QStringLiteral("Error: unable to open file for writing"));
    EXPECT_EQ(form->ui.EditStatusBar->text(),
              QStringLiteral(" NOTE: config file: Error: unable to open file for writing"));
    EXPECT_EQ(form->statusColour(), StatusColour::Red);

    // A second failure while the first is recorded: shown and logged again.
    form->setStatus(QStringLiteral("other"), StatusColour::Lime);
    // Setting xmlErrorText marks an error as already recorded; the answer is the test folder
    // itself, which cannot be opened as a file.
    form->xmlErrorText = QStringLiteral("the first error");
    dialogs->answer = dir.path(); // a folder
    form->ui.Speichernunter->trigger();
    EXPECT_EQ(form->ui.EditStatusBar->text(),
              QStringLiteral(" NOTE: config file: Error: unable to open file for writing"));
    EXPECT_EQ(form->statusColour(), StatusColour::Red);
    // The recorded code and text stay those of the first error, while the new failure is still
    // shown and logged.
    EXPECT_EQ(form->xmlErrorCode, 14);
    EXPECT_EQ(form->xmlErrorText, QStringLiteral("the first error"));
    const std::string log = debugText();
    const std::string line = "NOTE: config file: Error: unable to open file for writing";
    // The message must appear twice in the debug log, once for each failed save.
    const auto first = log.find(line);
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(log.find(line, first + 1), std::string::npos);
}

// A save that works ends the error of a failed one: the recorded note goes
// (so the next failure is recorded and shown again), and the red failure
// still shown becomes the save's confirmation. A status shown since stays.
TEST_F(ConfigFilesTest, SaveThatWorksClearsTheErrorOfAnEarlierSave) {
    make(true);
    const QString bad = dir.filePath(QStringLiteral("missing/config.xml"));
    const QString good = dir.filePath(QStringLiteral("config.xml"));
    // Two rounds show that a cleared record lets the next failure be recorded, and then cleared,
    // again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_FALSE(files().saveTo(bad));
        ASSERT_EQ(form->xmlErrorCode, 14);
        ASSERT_EQ(form->statusColour(), StatusColour::Red);
        EXPECT_TRUE(files().saveTo(good));
        EXPECT_EQ(form->xmlErrorCode, 0);
        EXPECT_EQ(form->xmlErrorText, QString());
        // The red failure gives way to the save's confirmation in lime, naming the file without
        // its folder.
        EXPECT_EQ(form->ui.EditStatusBar->text(), QStringLiteral(" Saved: config.xml"));
        EXPECT_EQ(form->statusColour(), StatusColour::Lime);
    }
    EXPECT_FALSE(files().saveTo(bad));
    // A status shown after the failure is not overwritten by the later save's confirmation.
    form->setStatus(QStringLiteral("Device ready"), StatusColour::Lime);
    EXPECT_TRUE(files().saveTo(good));
    EXPECT_EQ(form->xmlErrorCode, 0);
    EXPECT_EQ(form->ui.EditStatusBar->text(), QStringLiteral("Device ready"));
}

// The note of a faulty language file is about the program's own file: a
// save that works after a failed one shows it again instead of the failure.
TEST_F(ConfigFilesTest, SaveThatWorksKeepsTheNoteOfAFaultyLanguageFile) {
    // Without its language file the form starts with an error recorded about languages.xml.
    QFile::remove(dir.filePath(QStringLiteral("languages.xml")));
    makeForm();
    ASSERT_NE(form->xmlErrorCode, 0);
    const int languageError = form->xmlErrorCode;
    const QString note = QStringLiteral(" NOTE: languages.xml: ") + form->xmlErrorText;
    EXPECT_FALSE(files().saveTo(dir.filePath(QStringLiteral("missing/c.xml"))));
    // The failed save shows its own message in place of the language note.
    ASSERT_NE(form->ui.EditStatusBar->text(), note);
    EXPECT_TRUE(files().saveTo(dir.filePath(QStringLiteral("c.xml"))));
    // The language file's error code stays recorded, and its red note, not the save's
    // confirmation, is shown.
    EXPECT_EQ(form->xmlErrorCode, languageError);
    EXPECT_EQ(form->ui.EditStatusBar->text(), note);
    EXPECT_EQ(form->statusColour(), StatusColour::Red);
}

// ------------------------------------------------------------------ loading

// A session without a window (the command line's) loads and saves a file to
// exactly the bytes the window's full view does, as configuration and as
// template, for every fixture: the model, not the widgets, is what is saved.
TEST_F(ConfigFilesTest, ASessionWithoutAWindowSavesWhatTheFullViewSaves) {
    QStringList fixtures;
    // Fixtures come from the unit tests' folder and from the end-to-end tests' fixture folder.
    for (const QString& folder : {QStringLiteral(CONFIG_FIXTURES), QStringLiteral(CONFIG_FIXTURES "/../../e2e/fixtures")})
        for (const QString& name : QDir(folder).entryList({QStringLiteral("*.xml")}, QDir::Files))
            fixtures << QDir(folder).filePath(name);
    // At least five documents must be found, so a missing or empty folder fails the test instead
    // of letting it pass with no cases.
    ASSERT_GE(fixtures.size(), 5);
    for (const QString& fixture : fixtures) {
        for (const bool asTemplate : {false, true}) {
            SCOPED_TRACE(fixture.toStdString() + (asTemplate ? " as template" : " as configuration"));
            make(true);
            // The window loads and saves each fixture in the full view and is destroyed before a
            // session without a window loads the same file and saves it; the two saved files must
            // match byte for byte.
            ASSERT_TRUE(files().loadFrom(fixture, asTemplate, true));
            const QString byWindow = dir.filePath(QStringLiteral("window.xml"));
            ASSERT_TRUE(files().saveTo(byWindow));
            form.reset();

            // The front fills both front arguments of the session and is attached to it once the
            // session exists.
            CHeadlessFront front(CHeadlessFront::Settings{});
            CUnitSession session(front, front, nullptr);
            front.attach(session);
            ASSERT_TRUE(session.files().loadFrom(fixture, asTemplate, true));
            const QString bySession = dir.filePath(QStringLiteral("session.xml"));
            ASSERT_TRUE(session.files().saveTo(bySession));
            EXPECT_EQ(readFile(bySession), readFile(byWindow));
        }
    }
}

TEST_F(ConfigFilesTest, SavedDocumentLoadsBackToTheSameBytes) {
    for (bool full : {false, true}) {
        SCOPED_TRACE(full ? "full view" : "Lumo view");
        make(full);
        goldenState();
        const QString path = dir.filePath(QStringLiteral("round.xml"));
        // The first form saves the goldenState; a fresh form then loads that file through the
        // menu's load action.
        ASSERT_TRUE(files().saveTo(path));
        const std::string saved = readFile(path);
        form.reset();

        make(full);
        dialogs->answer = path;
        form->ui.KonfigLaden->trigger();
        // The load action opens the dialog in open mode, not save mode.
        EXPECT_FALSE(dialogs->shownSave);
        ASSERT_TRUE(files().saveTo(path));
        // Saving what was loaded gives the very bytes saved before, so every row survives a load
        // in the same view.
        EXPECT_EQ(readFile(path), saved);
        form.reset();
    }
}

TEST_F(ConfigFilesTest, FieldDocumentsLoadLeniently) {
    make(true);
    // Both flags are set first, so the load has to clear them.
    put("CheckBoxGroupRing", true);
    put("CheckBoxShocks1", true);
    // Root and first pin are in upper case, and values that are no exact flag or plain index still
    // load: the first pin wins, "2abc" selects index 2, "TRUE" and "1" clear their boxes, the
    // references in ac decode to "1&23", and the alarm number has 40 digits.
    const QString path = doc("\t<PIN VALUE=\"1111\"/>\n\t<pin value=\"2222\"/>\n"
                             "\t<ring_type value=\"2abc\"/>\n\t<group_ring value=\"TRUE\"/>\n"
                             "\t<Cb_Shocks1 value=\"1\"/>\n\t<ac value=\"1&amp;2&#x33;\"/>\n"
                             "\t<alarmnr value=\"0123456789012345678901234567890123456789\"/>\n",
                             "WURZELQUILLON");
    files().loadFrom(path, false);
    EXPECT_EQ(edit("EditPin")->text(), QStringLiteral("1111"));
    EXPECT_EQ(form->ui.ComboBoxRingType->currentIndex(), 2);
    EXPECT_FALSE(box("CheckBoxGroupRing")->isChecked());
    EXPECT_FALSE(box("CheckBoxShocks1")->isChecked());
    EXPECT_EQ(edit("EditAc")->text(), QStringLiteral("1&23"));
    // Loaded text is shown whole; whether it fits is the write's question.
    EXPECT_EQ(edit("EditAlarmNr")->text().size(), 40);
    // Loading these values raises no red status.
    EXPECT_NE(form->statusColour(), StatusColour::Red);
}

TEST_F(ConfigFilesTest, RingTypeWithoutAValidIndexSelectsNothing) {
    make(true);
    // A negative index, empty text, text with no digit and 4, one past the last of the four
    // entries, each clear the selection.
    for (const char* value : {"-1", "", "x", "4", "-3"}) {
        SCOPED_TRACE(value);
        form->ui.ComboBoxRingType->setCurrentIndex(1);
        files().loadFrom(doc(std::string("\t<ring_type value=\"") + value + "\"/>\n"), true);
        EXPECT_EQ(form->ui.ComboBoxRingType->currentIndex(), -1);
    }
    // A missing element leaves the selection alone.
    form->ui.ComboBoxRingType->setCurrentIndex(1);
    // An element without its value attribute counts as missing, so the selection set just before
    // stays.
    files().loadFrom(doc("\t<ring_type/>\n"), true);
    EXPECT_EQ(form->ui.ComboBoxRingType->currentIndex(), 1);
}

TEST_F(ConfigFilesTest, OffHookRadioButtons) {
    make(true);
    put("RadioButtonOffHook_1", true);
    // The document checks button 2 and clears button 1, which was checked before the load.
    files().loadFrom(doc("\t<rb_offhook_2 value=\"true\"/>\n\t<rb_offhook_1 value=\"false\"/>\n"), true);
    EXPECT_TRUE(box("RadioButtonOffHook_2")->isChecked());
    EXPECT_FALSE(box("RadioButtonOffHook_1")->isChecked());

    // All four "false": none stays checked; unchecking runs nothing else.
    files().loadFrom(doc("\t<rb_offhook_0 value=\"false\"/>\n\t<rb_offhook_1 value=\"false\"/>\n"
                         "\t<rb_offhook_2 value=\"false\"/>\n\t<rb_offhook_3 value=\"false\"/>\n"),
                     true);
    for (const char* r :
         {"RadioButtonOffHook_0", "RadioButtonOffHook_1", "RadioButtonOffHook_2", "RadioButtonOffHook_3"})
        EXPECT_FALSE(box(r)->isChecked()) << r;
    // The radio buttons are still exclusive afterwards.
    box("RadioButtonOffHook_0")->click();
    box("RadioButtonOffHook_3")->click();
    EXPECT_FALSE(box("RadioButtonOffHook_0")->isChecked());
}

TEST_F(ConfigFilesTest, FullViewDocumentInTheLumoView) {
    // A full-view document saved from goldenState is loaded into a fresh Lumo view.
    make(true);
    goldenState();
    const QString path = dir.filePath(QStringLiteral("full.xml"));
    ASSERT_TRUE(files().saveTo(path));
    form.reset();

    make(false);
    // Dial pause is cleared first, so a load that took cb_dial_pause would check it.
    put("CheckBoxDialPause", false);
    files().loadFrom(path, false);
    // In the Lumo view each row's value goes to the Lumo control; the serial number is the full
    // view's, without the L its Lumo edit held when saving, so the full view saved from its own
    // controls.
    EXPECT_EQ(edit("EditAlarmNrLumo")->text(), QStringLiteral("0049 89 123"));
    EXPECT_EQ(edit("EditBusyNoTwoLumo")->text(), QStringLiteral("*31#"));
    EXPECT_EQ(edit("EditSerialNumberLumo")->text(), QStringLiteral("0012300042"));
    // Full-view controls are not filled in the Lumo view and stay empty.
    EXPECT_TRUE(edit("EditAlarmNr")->text().isEmpty());
    EXPECT_TRUE(edit("EditBusyNoTwo")->text().isEmpty());
    EXPECT_FALSE(box("CheckBoxDialPause")->isChecked()); // cb_dial_pause is ignored here
}

TEST_F(ConfigFilesTest, TemplateLeavesIdentityAloneAndPreparesTwoGroups) {
    make(true);
    // Both write buttons start disabled, so the template load has to enable them.
    form->markWrite(form->ui.ButtonOffHook_W, false);
    form->markWrite(form->ui.ButtonShocksBronda_W, false);
    // Each identity field gets a value of its own before the template load.
    const char* identity[] = {"EditSerialNumber", "EditFirmware", "EditFeaturePack",
                              "EditPark",         "EditParkLen",  "EditParkCS"};
    for (const char* e : identity)
        put(e, QStringLiteral("mine"));
    // The tab is hidden, and loading 7FDF as a configuration would show it.
    form->setTabShown(form->ui.TabSheetTrivane, false);
    dialogs->answer =
        doc("\t<serialnumber value=\"1\"/>\n\t<firmware value=\"2\"/>\n\t<feature_package value=\"7FDF\"/>\n"
            "\t<editpark value=\"4\"/>\n\t<editparklen value=\"5\"/>\n\t<editparkcs value=\"6\"/>\n"
            "\t<pin value=\"4321\"/>\n");
    // The template action applies the document as a template.
    form->ui.TemplateLaden->trigger();
    for (const char* e : identity)
        EXPECT_EQ(edit(e)->text(), QStringLiteral("mine")) << e;
    EXPECT_EQ(edit("EditPin")->text(), QStringLiteral("4321"));
    EXPECT_FALSE(form->tabShown(form->ui.TabSheetTrivane)); // no feature-package step in a template
    // No device is connected, yet the two groups are ready to be written.
    EXPECT_FALSE(form->ui.SpeedButtonStart->isChecked());
    EXPECT_TRUE(form->ui.ButtonOffHook_W->isEnabled());
    EXPECT_TRUE(form->ui.ButtonShocksBronda_W->isEnabled());
}

TEST_F(ConfigFilesTest, FeaturePackageStep) {
    make(true);
    // The unit's own package differs from every package loaded below.
    form->featurePackage = 0xF0FF;
    // Bit 0 of the loaded hexadecimal package decides: 7FDF and 7fdf end in F, bit 0 set, so the
    // tab is shown; 72FE ends in E, bit 0 clear, so the tab keeps its state, as it does for zz, no
    // hex number, with the tab already shown. Hex digits are read in either letter case.
    const struct {
        const char* package;
        bool shownBefore;
        bool shownAfter;
    } cases[] = {
        {"7FDF", false, true},                         // bit 0 set: the tab appears
        {"7fdf", false, true}, {"72FE", false, false}, // bit 0 clear: the tab stays as it was
        {"72FE", true, true},  {"zz", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.package);
        form->setTabShown(form->ui.TabSheetTrivane, c.shownBefore);
        files().loadFrom(doc(std::string("\t<feature_package value=\"") + c.package + "\"/>\n"), false);
        // The package edit shows the loaded text as it stands, even when it is no number.
        EXPECT_EQ(edit("EditFeaturePack")->text(), QString::fromLatin1(c.package));
        EXPECT_EQ(form->tabShown(form->ui.TabSheetTrivane), c.shownAfter);
        // The unit's own package stays known, so writing the loaded one still works.
        EXPECT_EQ(form->featurePackage, 0xF0FF);
    }
}

TEST_F(ConfigFilesTest, OptionsWordStep) {
    make(true);
    // Reads the nine option boxes into a string of 1 and 0 in a fixed order, so one comparison
    // checks all nine.
    auto checked = [&] {
        std::string s;
        for (const char* b :
             {"CheckBoxDECTinChargeBronda", "CheckBoxHospitalTarvoSoS", "CheckBoxBatLowTarvoSoS",
              "CheckBoxIndToneOffBronda", "CheckBoxPersonalAlarmQL", "CheckBoxQuickAlarm",
              "CheckBoxIcCMicOffBronda", "CheckBoxSilentAlarmTarvoSoS", "CheckBoxMicDelay"})
            s += box(b)->isChecked() ? '1' : '0';
        return s;
    };
    // A loaded word sets the boxes.
    files().loadFrom(doc("\t<optionsBronda value=\"5082\"/>\n"), true);
    EXPECT_EQ(checked(), "101000110");
    // No word in the document and none shown: the boxes keep their state.
    put("EditOptionsBronda", QString());
    files().loadFrom(doc("\t<pin value=\"1\"/>\n"), true);
    EXPECT_EQ(checked(), "101000110");
    // A word shown already (rendered by an earlier save or load) is not
    // applied again: the boxes may show another unit or later edits since.
    put("EditOptionsBronda", QStringLiteral("8000"));
    files().loadFrom(doc("\t<pin value=\"1\"/>\n"), true);
    EXPECT_EQ(checked(), "101000110");
}

// A file that loads nothing changes nothing, as a configuration or as a
// template: no control, no action step, no write button. The red message
// names the fault.
TEST_F(ConfigFilesTest, DamagedOrForeignFilesChangeNothingAndSayWhy) {
    // The window starts with known values that every refused load must leave as they are.
    make(true);
    put("EditPin", QStringLiteral("1234"));
    put("EditFeaturePack", QStringLiteral("7FDF"));
    put("EditOptionsBronda", QStringLiteral("0002"));
    put("CheckBoxDECTinChargeBronda", false);
    const QString fifo = dir.filePath(QStringLiteral("fifo.xml"));
    // A pipe with no writer would block a read, so the load has to refuse it by its file type.
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    // good holds valid elements; only the two-roots case wraps them, so that document is refused
    // for its second root alone.
    const std::string good = "<pin value=\"9999\"/><optionsBronda value=\"0002\"/>";
    // Each message names the reason and the file's name without its folder; the folder case's
    // message is checked by its beginning only.
    const struct {
        const char* name;
        QString path;
        const char* message;
    } cases[] = {
        {"other root", doc("\t<pin value=\"9999\"/>\n", "languages"),
         " Not a configuration file, nothing loaded: in.xml"},
        {"not XML", writeDoc("pin=9999\n", "plain.txt"), " Not an XML file, nothing loaded: plain.txt"},
        {"cut off", writeDoc("<wurzelQUILLON>\n\t<pin value=\"9999\"/>\n\t<ac val", "cut.xml"),
         " Not an XML file, nothing loaded: cut.xml"},
        {"two roots", writeDoc("<wurzelQUILLON>" + good + "</wurzelQUILLON><wurzelQUILLON/>", "two.xml"),
         " Second root element or text outside the root, nothing loaded: two.xml"},
        {"an attribute twice",
         writeDoc("<wurzelQUILLON><pin value=\"9999\" value=\"1\"/></wurzelQUILLON>", "twice.xml"),
         " Not an XML file, nothing loaded: twice.xml"},
        {"invalid UTF-8",
         writeDoc("<wurzelQUILLON><pin value=\"99\xff"
                  "9\"/></wurzelQUILLON>",
                  "utf8.xml"),
         " Invalid UTF-8 or UTF-16 text at byte 29, nothing loaded: utf8.xml"},
        {"&#0;", writeDoc("<wurzelQUILLON><pin value=\"99&#0;99\"/></wurzelQUILLON>", "nul.xml"),
         " Character U+0000 is not allowed in XML, nothing loaded: nul.xml"},
        {"a folder", dir.path(), nullptr},
        {"a pipe nobody writes into", fifo, " Not a regular file, nothing loaded: fifo.xml"},
    };
    for (bool asTemplate : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (asTemplate ? " as template" : " as configuration"));
            // Each round first hides the tab, disables both write buttons and shows a lime status,
            // so any change by the load is seen.
            form->setTabShown(form->ui.TabSheetTrivane, false);
            form->markWrite(form->ui.ButtonOffHook_W, false);
            form->markWrite(form->ui.ButtonShocksBronda_W, false);
            form->setStatus(QStringLiteral("before"), StatusColour::Lime);
            // Each case runs as a configuration and as a template.
            files().loadFrom(c.path, asTemplate);
            EXPECT_EQ(edit("EditPin")->text(), QStringLiteral("1234"));
            EXPECT_EQ(form->statusColour(), StatusColour::Red);
            if (c.message)
                EXPECT_EQ(form->ui.EditStatusBar->text(), QString::fromUtf8(c.message));
            else
                EXPECT_TRUE(form->ui.EditStatusBar->text().startsWith(QStringLiteral(" Not a regular file")));
            // No modal dialog may be left open: the load reports only in the status bar.
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
            // Load failures are not recorded in xmlErrorCode, unlike save failures.
            EXPECT_EQ(form->xmlErrorCode, 0);
            EXPECT_FALSE(form->tabShown(form->ui.TabSheetTrivane));
            EXPECT_FALSE(box("CheckBoxDECTinChargeBronda")->isChecked());
            EXPECT_FALSE(form->ui.ButtonOffHook_W->isEnabled());
            EXPECT_FALSE(form->ui.ButtonShocksBronda_W->isEnabled());
        }
    }

    // A file that vanished after the dialog: nothing happens at all.
    form->setStatus(QStringLiteral("before"), StatusColour::Lime);
    // A file that does not exist leaves even the status bar unchanged, unlike every refusal above.
    files().loadFrom(dir.filePath(QStringLiteral("gone.xml")), false);
    EXPECT_EQ(form->ui.EditStatusBar->text(), QStringLiteral("before"));
    EXPECT_FALSE(form->tabShown(form->ui.TabSheetTrivane));
}

// A successful load replaces the red note of a failed save, but the note of
// a faulty language file (about the program's own file) stays.
TEST_F(ConfigFilesTest, LoadConfirmationKeepsTheNoteOfAFaultyLanguageFile) {
    QFile::remove(dir.filePath(QStringLiteral("languages.xml")));
    makeForm();
    ASSERT_NE(form->xmlErrorCode, 0);
    const int languageError = form->xmlErrorCode;
    const QString note = QStringLiteral(" NOTE: languages.xml: ") + form->xmlErrorText;
    EXPECT_FALSE(files().saveTo(dir.filePath(QStringLiteral("missing/c.xml"))));
    // The load takes its value, and the failed save's message gives way to the language note,
    // still red, with the language error code still recorded.
    files().loadFrom(doc("\t<pin value=\"4321\"/>\n"), false);
    EXPECT_EQ(edit("EditPin")->text(), QStringLiteral("4321"));
    EXPECT_EQ(form->xmlErrorCode, languageError);
    EXPECT_EQ(form->ui.EditStatusBar->text(), note);
    EXPECT_EQ(form->statusColour(), StatusColour::Red);
}

TEST_F(ConfigFilesTest, LoadingEnablesTheWriteButtonOfEveryChangedGroup) {
    make(true);
    // Every write button is disabled first; the document changes showsari, mic_autogain,
    // ring_type, pcnummer and pre_alarm, repeats the pin already shown and has no ac.
    const char* buttons[] = {"ButtonSari_W", "ButtonLsVol_W",        "ButtonGroupRing_W", "ButtonPin_W",
                             "ButtonPCNr_W", "ButtonShocksBronda_W", "ButtonAc_W"};
    // The window before the load: pin 1234, CheckBoxMic clear, ring index 0.
    put("EditPin", QStringLiteral("1234"));
    put("CheckBoxMic", false);
    form->ui.ComboBoxRingType->setCurrentIndex(0);
    for (const char* b : buttons)
        button(b)->setEnabled(false);
    files().loadFrom(doc("\t<showsari value=\"00000044320\"/>\n\t<mic_autogain value=\"true\"/>\n"
                         "\t<ring_type value=\"3\"/>\n\t<pin value=\"1234\"/>\n\t<pcnummer value=\"55\"/>\n"
                         "\t<pre_alarm value=\"20\"/>\n"),
                     false);
    // Each of the five changed values enables its group's write button.
    EXPECT_TRUE(button("ButtonSari_W")->isEnabled());
    EXPECT_TRUE(button("ButtonLsVol_W")->isEnabled());
    EXPECT_TRUE(button("ButtonGroupRing_W")->isEnabled());
    EXPECT_TRUE(button("ButtonPCNr_W")->isEnabled());
    EXPECT_TRUE(button("ButtonShocksBronda_W")->isEnabled());
    // Values the load did not change leave their groups alone.
    EXPECT_FALSE(button("ButtonPin_W")->isEnabled());
    EXPECT_FALSE(button("ButtonAc_W")->isEnabled());
}

TEST_F(ConfigFilesTest, EveryRowNamesControlsOfItsKindAndAWriteButton) {
    make(true);
    // For every row and both views the named control must exist and be a line edit for text, a
    // button for a flag and a combo box for an index; a named write button must exist as a button.
    for (const auto& e : config::elementTable()) {
        SCOPED_TRACE(e.element);
        for (bool lumo : {true, false}) {
            QWidget* w = form->findChild<QWidget*>(QLatin1String(e.control(lumo)));
            ASSERT_NE(w, nullptr) << e.control(lumo);
            switch (e.form) {
            case config::ValueForm::Text:
                EXPECT_NE(qobject_cast<QLineEdit*>(w), nullptr);
                break;
            case config::ValueForm::Flag:
                EXPECT_NE(qobject_cast<QAbstractButton*>(w), nullptr);
                break;
            case config::ValueForm::Index:
                EXPECT_NE(qobject_cast<QComboBox*>(w), nullptr);
                break;
            }
            // A row may have no write button in a view; writeButton then returns null and nothing
            // is checked.
            if (const char* b = e.writeButton(lumo)) {
                EXPECT_NE(form->findChild<QAbstractButton*>(QLatin1String(b)), nullptr) << b;
            }
        }
    }
}

TEST_F(ConfigFilesTest, ValuesThatAreNoNumbersLoadWithoutADialog) {
    // Every element with a value no rule can take as a number: loading shows
    // them, opens no dialog and ends normally.
    std::string lines;
    // Every element gets the same value, an entity reference plus characters that no number rule
    // takes.
    for (const auto& e : config::elementTable())
        lines += std::string("\t<") + e.element + " value=\"x&amp;1?\"/>\n";
    for (bool full : {false, true}) {
        SCOPED_TRACE(full ? "full view" : "Lumo view");
        make(full);
        QStringList dialogs;
        QTimer watch;
        // A modal dialog runs its own event loop, in which this timer still fires every 10 ms; it
        // records the dialog's title and closes it, so no dialog can block the test.
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                dialogs << w->windowTitle();
                w->close();
            }
        });
        watch.start(10);
        files().loadFrom(doc(lines), false);
        // The timer keeps running through this wait.
        runEventsFor(50); // a dialog put off to the event loop would show now
        watch.stop();
        EXPECT_TRUE(dialogs.isEmpty()) << dialogs.join(QStringLiteral(", ")).toStdString();
        // The pin edit shows the decoded text as it stands.
        EXPECT_EQ(edit("EditPin")->text(), QStringLiteral("x&1?"));
        // The form is destroyed before the next view builds a new one.
        form.reset();
    }
}
