// The window definition: every control with its kind, limits and start state,
// the menus and the hidden navigation controls (the typing limits: test_input.cpp).
#include "AppFixture.h"
#include "config/ConfigDocument.h"
#include "session/HeadlessFront.h"
#include "params/Audio.h"
#include "params/CallNumbers.h"
#include "params/Dtmf.h"
#include "params/Sensors.h"

#include <QAction>
#include <QActionGroup>
#include <QMainWindow>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

namespace {

// Every push button the window must contain, in alphabetical order. The list only proves that each
// name exists with this kind; a button added to the window but not listed here goes unnoticed.
const char* const kPushButtons[] = {
    "ButtonAc_R",
    "ButtonAc_W",
    "ButtonAlarmNr_R",
    "ButtonAlarmNr_W",
    "ButtonAll_R",
    "ButtonAll_W",
    "ButtonBatteryLumo_R",
    "ButtonBattery_R",
    "ButtonBusyNoLumo_R",
    "ButtonBusyNoLumo_W",
    "ButtonBusyNo_R",
    "ButtonBusyNo_W",
    "ButtonCOMRefresh",
    "ButtonDialPause_R",
    "ButtonDialPause_W",
    "ButtonFeaturePack_R",
    "ButtonFeaturePack_W",
    "ButtonFirmwareLumo_R",
    "ButtonFirmware_R",
    "ButtonGroupRing_R",
    "ButtonGroupRing_W",
    "ButtonLsVol_R",
    "ButtonLsVol_W",
    "ButtonManualCommand",
    "ButtonNext",
    "ButtonOffHook_R",
    "ButtonOffHook_W",
    "ButtonOptionsBronda_R",
    "ButtonOptionsBronda_W",
    "ButtonOptions_R",
    "ButtonOptions_W",
    "ButtonPCNr_R",
    "ButtonPCNr_W",
    "ButtonPark_R",
    "ButtonPark_W",
    "ButtonPhrase_R",
    "ButtonPhrase_W",
    "ButtonPin_R",
    "ButtonPin_W",
    "ButtonPli_R",
    "ButtonPli_W",
    "ButtonPrev",
    "ButtonProgrammerRes",
    "ButtonRangeAl_R",
    "ButtonRangeAl_W",
    "ButtonSari_R",
    "ButtonSari_W",
    "ButtonSerialNumberLumo_R",
    "ButtonSerialNumber_R",
    "ButtonShocksBronda_R",
    "ButtonShocksBronda_W",
    "ButtonShocks_R",
    "ButtonShocks_W",
    "ButtonTAGFactoryCompleteRes",
    "ButtonTAGFactoryCompleteResLumo",
    "ButtonTV_R",
    "ButtonTV_W",
    "ButtonTagFactoryRes",
    "ButtonTagFactoryResParam",
    "ButtonTagRes",
    "ButtonTagResLumo",
    "ButtonTemperature_R",
    "ButtonTestLoop",
};
// Every checkbox the window must contain. CheckBoxEasy and CheckBoxLogfile are also driven by the
// view tests.
const char* const kCheckBoxs[] = {
    "CheckBoxACFactory",
    "CheckBoxAccelerometer",
    "CheckBoxAlarmNr",
    "CheckBoxAlarmNrLumo",
    "CheckBoxBatLowTarvoSoS",
    "CheckBoxBeacon",
    "CheckBoxCallOnEvent",
    "CheckBoxConfirmation",
    "CheckBoxDECTinChargeBronda",
    "CheckBoxDialPause",
    "CheckBoxEasy",
    "CheckBoxGroupRing",
    "CheckBoxHorizontal",
    "CheckBoxHospital",
    "CheckBoxHospitalTarvoSoS",
    "CheckBoxIcCMicOffBronda",
    "CheckBoxIndToneOffBronda",
    "CheckBoxLogfile",
    "CheckBoxMic",
    "CheckBoxMicDelay",
    "CheckBoxMicOffBronda",
    "CheckBoxPersonalAlarmQL",
    "CheckBoxQuickAlarm",
    "CheckBoxRangeOff",
    "CheckBoxSMSonEvent",
    "CheckBoxSariOff",
    "CheckBoxShocks",
    "CheckBoxShocks1",
    "CheckBoxShocks2",
    "CheckBoxShocksBronda",
    "CheckBoxSilentAlarmTarvoSoS",
    "CheckBoxSpecLocAl",
    "CheckBoxSpecLocReq",
    "CheckBoxSpeechPhrase",
    "CheckBoxTVProtokoll",
    "CheckBoxTrembler",
    "CheckBoxVoiceOff",
};
const char* const kComboBoxs[] = {
    "ComboBoxComPort",
    "ComboBoxFeaturePack",
    "ComboBoxRingType",
};
// Every QLineEdit in the window, including ShowSARI, which is an edit despite its name.
const char* const kLineEdits[] = {
    "EditAc",
    "EditAlarmNr",
    "EditAlarmNrLumo",
    "EditBattery",
    "EditBatteryLumo",
    "EditBeep",
    "EditBusyNoFour",
    "EditBusyNoFourLumo",
    "EditBusyNoOne",
    "EditBusyNoOneLumo",
    "EditBusyNoThree",
    "EditBusyNoThreeLumo",
    "EditBusyNoTwo",
    "EditBusyNoTwoLumo",
    "EditBusyTimer",
    "EditComPortConfig",
    "EditConfirmation",
    "EditFPLumo",
    "EditFeaturePack",
    "EditFirmware",
    "EditFirmwareLumo",
    "EditHorizontalSec",
    "EditIPEICs",
    "EditIPEICsLumo",
    "EditLsVol",
    "EditManualCommand",
    "EditMic",
    "EditNiveau",
    "EditOnHook",
    "EditOptions",
    "EditOptionsBronda",
    "EditPCNummer",
    "EditPark",
    "EditParkCS",
    "EditParkHex",
    "EditParkHexLumo",
    "EditParkLen",
    "EditPhrase",
    "EditPhraseLumo",
    "EditPin",
    "EditPli",
    "EditPreAlarm",
    "EditRangeAl",
    "EditRangeRssi",
    "EditSari",
    "EditSariCS",
    "EditSariLen",
    "EditSerialNumber",
    "EditSerialNumberLumo",
    "EditShocksSec",
    "EditShocksSecBronda",
    "EditSigVol",
    "EditStatusBar",
    "EditTV_BS_Anzahl",
    "EditTV_BS_Laenge",
    "EditTV_DTMF_Off",
    "EditTV_DTMF_On",
    "EditTV_DTMF_Vol",
    "EditTemperature",
    "ShowSARI",
};
const char* const kGroupBoxs[] = {
    "GroupBoxAudio",   "GroupBoxAudioSpecial",  "GroupBoxBusyHandling", "GroupBoxOffHook",
    "GroupBoxOptions", "GroupBoxOptionsBronda", "GroupBoxPCNummer",     "GroupBoxRing",
    "GroupBoxShocks",  "GroupBoxShocksBronda",  "GroupBoxTV",
};
// Labels, including the Image and pictureQLLumo widgets. These are QLabels; Image2 and Image4 act
// as the baud mode switches in PicturesSwitchTheBaudMode.
const char* const kLabels[] = {
    "Image1",
    "Image2",
    "Image3",
    "Image4",
    "Image5",
    "Image6",
    "LabelAc",
    "LabelBattery",
    "LabelBatteryLevel",
    "LabelBatteryLumo",
    "LabelComPortConfig",
    "LabelFeaturePack",
    "LabelGroupRing",
    "LabelNiveau",
    "LabelNiveauMax",
    "LabelNiveauMin",
    "LabelPhrase",
    "LabelPhraseLumo",
    "LabelRingType",
    "LabelTVProtocol",
    "LabelTemperature",
    "pictureQLLumo",
};
// Kinds with one member are still arrays so that expectKind can take them like the others.
const char* const kTabWidgets[] = {
    "PageControlMain",
};
const char* const kRadioButtons[] = {
    "RadioButtonOffHook_0", "RadioButtonOffHook_1", "RadioButtonOffHook_2",
    "RadioButtonOffHook_3", "RadioButtonShocks1",   "RadioButtonShocks2",
};
const char* const kPlainTextEdits[] = {
    "RichEditDebug",
    "RichEditManualAnswer",
};
const char* const kScrollBars[] = {
    "ScrollBarBeep",       "ScrollBarBusyTimer",    "ScrollBarHorizontalSec", "ScrollBarLSVol",
    "ScrollBarMic",        "ScrollBarNiveau",       "ScrollBarPreAlarm",      "ScrollBarShocksSecBronda",
    "ScrollBarSigVol",     "ScrollBarTV_BS_Anzahl", "ScrollBarTV_BS_Laenge",  "ScrollBarTV_DTMF_Off",
    "ScrollBarTV_DTMF_On", "ScrollBarTV_DTMF_Vol",  "ScrollShocksSec",
};
const char* const kToolButtons[] = {
    "SpeedButtonStart",
};
// This list is not given to expectKind. Only its count is compared with the ten pages; their order
// is checked through pageOrder.
const char* const kTabSheets[] = {
    "TabSheetBRONDA", "TabSheetConfiguration_1", "TabSheetConfiguration_2", "TabSheetLumo", "TabSheetManual",
    "TabSheetPC_COM", "TabSheetReset",           "TabSheetSubscription",    "TabSheetTAG",  "TabSheetTrivane",
};

// Takes the array by reference so that N is deduced and each list stays a plain array. findChild
// searches the whole widget tree by object name. An ASSERT inside this void helper returns from
// the helper only, so a missing name skips the rest of that list while the test goes on with the
// next kind.
template <size_t N> void expectKind(const TFormMain& form, const char* const (&names)[N], const char* cls) {
    for (const char* name : names) {
        QWidget* w = form.findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(w, nullptr) << name;
        // inherits compares through the meta-object, so a subclass of cls passes. The message
        // names the actual class.
        EXPECT_TRUE(w->inherits(cls)) << name << " is a " << w->metaObject()->className() << ", not " << cls;
    }
}

} // namespace

TEST_F(AppTest, EveryControlExistsWithItsKind) {
    auto form = makeForm();
    expectKind(*form, kPushButtons, "QPushButton");
    expectKind(*form, kCheckBoxs, "QCheckBox");
    expectKind(*form, kComboBoxs, "QComboBox");
    expectKind(*form, kLineEdits, "QLineEdit");
    expectKind(*form, kGroupBoxs, "QGroupBox");
    expectKind(*form, kLabels, "QLabel");
    expectKind(*form, kTabWidgets, "QTabWidget");
    expectKind(*form, kRadioButtons, "QRadioButton");
    expectKind(*form, kPlainTextEdits, "QPlainTextEdit");
    expectKind(*form, kScrollBars, "QScrollBar");
    expectKind(*form, kToolButtons, "QToolButton");
    // SpeedButtonStart is checkable; its checked state is what StatusBarColoursAndWriteButtonRule
    // uses as "connected".
    EXPECT_TRUE(form->ui.SpeedButtonStart->isCheckable());
    EXPECT_TRUE(form->ui.ComboBoxComPort->isEditable());

    // The pages of PageControlMain in their order.
    const char* const pageOrder[] = {
        "TabSheetPC_COM", "TabSheetSubscription", "TabSheetConfiguration_1", "TabSheetConfiguration_2",
        "TabSheetBRONDA", "TabSheetTAG",          "TabSheetTrivane",         "TabSheetReset",
        "TabSheetManual", "TabSheetLumo"};
    // Asserted first, so widget(i) in the loop is never null.
    ASSERT_EQ(form->ui.PageControlMain->count(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(form->ui.PageControlMain->widget(i)->objectName(), QLatin1String(pageOrder[i]));
    EXPECT_EQ(std::size(kTabSheets), 10u);

    // The tick timer exists with a 100 ms interval and is not running until something starts it.
    QTimer* timer = form->findChild<QTimer*>(QStringLiteral("TimerTick"));
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 100);
    EXPECT_FALSE(timer->isActive());

    auto* save = form->findChild<TFileDialogSpec*>(QStringLiteral("SaveDialogConfig"));
    auto* open = form->findChild<TFileDialogSpec*>(QStringLiteral("OpenDialogConfig"));
    ASSERT_NE(save, nullptr);
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(save->defaultExt(), QLatin1String("xml"));
    EXPECT_EQ(save->qtFilter(), QLatin1String("xml (*.xml)"));
    EXPECT_TRUE(save->options() & TFileDialogSpec::OverwritePrompt);
    // withDefaultExt appends ".xml" only to a name without an extension: "/tmp/a" becomes
    // "/tmp/a.xml", while "/tmp/a.cfg" is returned unchanged.
    EXPECT_EQ(save->withDefaultExt(QStringLiteral("/tmp/a")), QLatin1String("/tmp/a.xml"));
    EXPECT_EQ(save->withDefaultExt(QStringLiteral("/tmp/a.cfg")), QLatin1String("/tmp/a.cfg"));
    // The open dialog: its own title (the test language file gives none) and
    // file name, path and file must exist, no read-only box option.
    EXPECT_EQ(open->title(), QLatin1String("OpenConfigFile"));
    EXPECT_EQ(open->fileName(), QLatin1String("config"));
    EXPECT_EQ(open->defaultExt(), QLatin1String("xml"));
    EXPECT_EQ(open->qtFilter(), QLatin1String("xml (*.xml)"));
    // Exactly these three flags. Unlike the save dialog, the open dialog has no OverwritePrompt.
    EXPECT_EQ(open->options(), TFileDialogSpec::PathMustExist | TFileDialogSpec::FileMustExist |
                                   TFileDialogSpec::EnableSizing);
}

// A group whose values arrived greys its read and write buttons (by name), so
// that read-all and write-all pass it until a change enables them again.
TEST_F(AppTest, GroupValuesShownGreysTheGroupsButtons) {
    auto form = makeForm();
    auto& ui = form->ui;
    ui.ButtonTV_R->setEnabled(true);
    form->markWrite(ui.ButtonTV_W, true);
    ui.ButtonSerialNumber_R->setEnabled(true);
    form->groupValuesShown("ButtonTV_R", "ButtonTV_W");
    // A null write name covers a group that has only a read button.
    form->groupValuesShown("ButtonSerialNumber_R", nullptr);
    EXPECT_FALSE(ui.ButtonTV_R->isEnabled());
    EXPECT_FALSE(ui.ButtonTV_W->isEnabled());
    EXPECT_FALSE(ui.ButtonSerialNumber_R->isEnabled());
    // No expectation follows: the call must simply return without touching any control.
    form->groupValuesShown("NoSuchButton", nullptr); // a name the window lacks changes nothing
}

// A session without a window names every field as the window does, in each
// language: its refusals and verify differences read the same.
TEST_F(AppTest, HeadlessSessionsNameFieldsAsTheWindowDoes) {
    // Each of the six language codes is passed both to the window, as a start switch, and to the
    // headless settings. SCOPED_TRACE tags any failure with the code.
    for (const char* code : {"DE", "EN", "RU", "SP", "F", "I"}) {
        SCOPED_TRACE(code);
        auto form = makeForm({QString::fromLatin1(code), QStringLiteral("ADVANCED")});
        CHeadlessFront::Settings settings;
        settings.languageCode = QString::fromLatin1(code);
        CHeadlessFront front(settings);
        // Every row of the element table is compared, and every item index from -1 through 4. Both
        // sides must therefore agree for indexes outside a row's items too, and not only for valid
        // ones.
        for (std::size_t row = 0; row < config::kElementCount; ++row) {
            EXPECT_EQ(front.rowCaption(row), form->rowCaption(row)) << config::elementTable()[row].element;
            for (int index = -1; index <= 4; ++index)
                EXPECT_EQ(front.rowItemText(row, index), form->rowItemText(row, index))
                    << config::elementTable()[row].element << " " << index;
        }
    }
}

TEST_F(AppTest, MenusHoldTheirItemsAndShortcuts) {
    auto form = makeForm();
    for (const char* menu : {"Datei", "Sprache", "About"})
        EXPECT_NE(form->findChild<QMenu*>(QString::fromLatin1(menu)), nullptr) << menu;
    // An empty shortcut string builds an empty QKeySequence, so those actions must have no
    // shortcut at all.
    const struct {
        const char* item;
        const char* shortcut;
    } items[] = {{"TemplateLaden", "Ctrl+T"},
                 {"KonfigLaden", "Ctrl+K"},
                 {"Speichernunter", "Ctrl+S"},
                 {"Beenden", "Ctrl+B"},
                 {"Hilfe", ""},
                 {"Revision", ""},
                 {"homepage1", ""},
                 {"URL1", ""},
                 {"URL2", ""}};
    for (const auto& it : items) {
        QAction* a = form->findChild<QAction*>(QString::fromLatin1(it.item));
        ASSERT_NE(a, nullptr) << it.item;
        EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromLatin1(it.shortcut))) << it.item;
    }
    // The six language items are one radio group.
    QAction* de = form->ui.Deutsch1;
    // Asserted before actionGroup() is dereferenced below.
    ASSERT_NE(de->actionGroup(), nullptr);
    EXPECT_TRUE(de->actionGroup()->isExclusive());
    // An exclusive group of six means choosing one language unchecks the other five.
    EXPECT_EQ(de->actionGroup()->actions().size(), 6);
}

TEST_F(AppTest, ScrollBarsHaveTheirLimits) {
    auto form = makeForm();
    const struct {
        const char* name;
        int min, max, single;
        Qt::Orientation orientation;
    } bars[] = {
        {"ScrollBarBusyTimer", 25, 1280, 5, Qt::Horizontal},
        {"ScrollBarShocksSecBronda", 20, 254, 2, Qt::Vertical},
        {"ScrollBarHorizontalSec", 20, 85, 1, Qt::Horizontal},
        {"ScrollBarPreAlarm", 0, 254, 1, Qt::Vertical},
        {"ScrollShocksSec", 20, 254, 2, Qt::Horizontal},
        {"ScrollBarLSVol", 0, 7, 1, Qt::Horizontal},
        {"ScrollBarSigVol", 0, 1, 1, Qt::Horizontal},
        {"ScrollBarBeep", 0, 3, 1, Qt::Horizontal},
        {"ScrollBarMic", 0, 15, 1, Qt::Horizontal},
        {"ScrollBarNiveau", 1, 7, 1, Qt::Horizontal},
        {"ScrollBarTV_BS_Anzahl", 1, 5, 1, Qt::Horizontal},
        {"ScrollBarTV_BS_Laenge", 1, 6, 1, Qt::Horizontal},
        {"ScrollBarTV_DTMF_On", 60, 300, 10, Qt::Horizontal},
        {"ScrollBarTV_DTMF_Off", 60, 300, 10, Qt::Horizontal},
        {"ScrollBarTV_DTMF_Vol", 1, 7, 1, Qt::Horizontal},
    };
    // A position not at the minimum at start (the loop below moves it).
    EXPECT_EQ(form->ui.ScrollBarBusyTimer->value(), 45);
    for (const auto& b : bars) {
        auto* s = form->findChild<QScrollBar*>(QString::fromLatin1(b.name));
        ASSERT_NE(s, nullptr) << b.name;
        EXPECT_EQ(s->minimum(), b.min) << b.name;
        EXPECT_EQ(s->maximum(), b.max) << b.name;
        EXPECT_EQ(s->singleStep(), b.single) << b.name;
        EXPECT_EQ(s->orientation(), b.orientation) << b.name;
        // QScrollBar clamps a value above its maximum, so max + 100 must read back as max. This
        // also leaves every listed bar at its maximum for the rest of the test.
        s->setValue(b.max + 100);
        EXPECT_EQ(s->value(), b.max) << b.name << " clamps";
    }
}

// The window definition (UnitMain.ui, as generated) holds every value's bar
// within the limits its codec names, and the built window keeps them: a codec
// limit changed without the definition, or the reverse, shows here.
TEST_F(AppTest, ScrollBarRangesAreTheCodecsLimits) {
    // The expected limits come from the params codec constants, not from literals, so the test
    // follows the codecs.
    const struct {
        const char* name;
        int min, max;
    } bars[] = {
        {"ScrollBarBusyTimer", params::kBusyTimerMin, params::kBusyTimerMax},
        {"ScrollBarShocksSecBronda", params::kShockSecondsMin, params::kShockSecondsMax},
        {"ScrollShocksSec", params::kShockSecondsMin, params::kShockSecondsMax},
        {"ScrollBarHorizontalSec", params::kHorizontalSecondsMin, params::kHorizontalSecondsMax},
        {"ScrollBarPreAlarm", params::kPreAlarmMin, params::kPreAlarmMax},
        {"ScrollBarLSVol", params::kLsVolMin, params::kLsVolMax},
        {"ScrollBarSigVol", params::kSigVolMin, params::kSigVolMax},
        {"ScrollBarBeep", params::kBeepMin, params::kBeepMax},
        {"ScrollBarMic", params::kMicGainMin, params::kMicGainMax},
        {"ScrollBarNiveau", params::kLevelMin, params::kLevelMax},
        {"ScrollBarTV_BS_Anzahl", params::kBaseStationsMin, params::kBaseStationsMax},
        {"ScrollBarTV_BS_Laenge", params::kParkLengthMin, params::kParkLengthMax},
        {"ScrollBarTV_DTMF_On", params::kTimingMinMs, params::kTimingMaxMs},
        {"ScrollBarTV_DTMF_Off", params::kTimingMinMs, params::kTimingMaxMs},
        {"ScrollBarTV_DTMF_Vol", params::kDtmfVolumeMin, params::kDtmfVolumeMax},
    };
    // A bare QMainWindow built only from the generated Ui::TFormMain shows the ranges of the
    // definition itself. The full form built next shows whether the window code keeps them.
    QMainWindow bare;
    Ui::TFormMain definition;
    definition.setupUi(&bare);
    auto form = makeForm();
    for (const auto& b : bars) {
        for (QWidget* window : {static_cast<QWidget*>(&bare), static_cast<QWidget*>(form.get())}) {
            // Tells which of the two windows failed.
            const char* which = window == &bare ? " (definition)" : " (window)";
            auto* s = window->findChild<QScrollBar*>(QString::fromLatin1(b.name));
            ASSERT_NE(s, nullptr) << b.name << which;
            EXPECT_EQ(s->minimum(), b.min) << b.name << which;
            EXPECT_EQ(s->maximum(), b.max) << b.name << which;
        }
    }
}

// "ADVANCED" gives the full view, so the controls below are hidden by the definition itself and
// not by the Lumo view.
TEST_F(AppTest, ControlsHiddenByTheWindowDefinitionStayHidden) {
    auto form = makeForm({QStringLiteral("ADVANCED")});
    const char* const hidden[] = {"EditPli",
                                  "ButtonPli_R",
                                  "ButtonPli_W",
                                  "ButtonTestLoop",
                                  "ButtonProgrammerRes",
                                  "ButtonAll_R",
                                  "ButtonPrev",
                                  "ButtonNext",
                                  "Image2",
                                  "Image4",
                                  "EditComPortConfig",
                                  "LabelComPortConfig",
                                  "EditOptionsBronda",
                                  "EditOptions",
                                  "CheckBoxShocksBronda",
                                  "ButtonFirmwareLumo_R",
                                  "ButtonBatteryLumo_R",
                                  "EditConfirmation",
                                  "RichEditDebug",
                                  "CheckBoxMicOffBronda",
                                  "CheckBoxLogfile",
                                  "Image5",
                                  "Image6"};
    for (const char* name : hidden)
        EXPECT_TRUE(form->findChild<QWidget*>(QString::fromLatin1(name))->isHidden()) << name;
    // Display-only edits: they show values but take no typing.
    for (QLineEdit* e :
         {form->ui.EditParkHex, form->ui.EditPark, form->ui.EditParkCS, form->ui.ShowSARI,
          form->ui.EditSariCS, form->ui.EditFirmware, form->ui.EditBattery, form->ui.EditTemperature,
          form->ui.EditTV_BS_Anzahl, form->ui.EditTV_DTMF_Vol, form->ui.EditStatusBar})
        EXPECT_TRUE(e->isReadOnly()) << e->objectName().toStdString();
    // Disabled at start even in the full view.
    for (QWidget* w : {static_cast<QWidget*>(form->ui.EditPark), static_cast<QWidget*>(form->ui.EditParkLen),
                       static_cast<QWidget*>(form->ui.ShowSARI), static_cast<QWidget*>(form->ui.CheckBoxMic)})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
}

// Prev and Next step through every page index, visible or not, and wrap at both ends.
TEST_F(AppTest, PrevAndNextWrapWithoutSkippingHiddenPages) {
    auto form = makeForm(); // Lumo view: most tabs hidden
    QTabWidget* pc = form->ui.PageControlMain;
    ASSERT_EQ(pc->currentWidget(), form->ui.TabSheetPC_COM);
    // From index 0, Next goes to 1 (TabSheetSubscription) even though the Lumo view hides that
    // page.
    form->ButtonNextClick();
    EXPECT_EQ(pc->currentIndex(), 1);
    form->ButtonPrevClick();
    form->ButtonPrevClick();
    // Two Prev clicks go 1 → 0 → 9, wrapping to the last page (TabSheetLumo). The following Next
    // wraps 9 → 0.
    EXPECT_EQ(pc->currentIndex(), 9);
    form->ButtonNextClick();
    EXPECT_EQ(pc->currentIndex(), 0);
}

// The window starts with highBaud set and the port text "19200/8N1". Image2 switches to 9600 baud
// and Image4 switches back, each updating the port text.
TEST_F(AppTest, PicturesSwitchTheBaudMode) {
    auto form = makeForm();
    ASSERT_TRUE(form->highBaud);
    form->Image2Click();
    EXPECT_FALSE(form->highBaud);
    EXPECT_EQ(form->ui.EditComPortConfig->text(), QLatin1String("9600/8N1"));
    form->Image4Click();
    EXPECT_TRUE(form->highBaud);
    EXPECT_EQ(form->ui.EditComPortConfig->text(), QLatin1String("19200/8N1"));
}

TEST_F(AppTest, StatusBarColoursAndWriteButtonRule) {
    auto form = makeForm({QStringLiteral("EN"), QStringLiteral("ADVANCED")});
    // Lime paints the status edit's base colour as pure green (0, 255, 0). Window restores the
    // window's own background colour.
    form->setStatus(QStringLiteral("x"), StatusColour::Lime);
    EXPECT_EQ(form->ui.EditStatusBar->palette().color(QPalette::Base), QColor(0, 255, 0));
    form->setStatusColour(StatusColour::Window);
    EXPECT_EQ(form->ui.EditStatusBar->palette().color(QPalette::Base),
              form->palette().color(QPalette::Window));

    QLineEdit* edit = form->ui.EditPin;
    QPushButton* button = form->ui.ButtonPin_W;
    // With a minimum length of 4 passed in, the write button is enabled only while connected and
    // the text reaches that length. "123" keeps it disabled with no hint. An empty text while
    // connected also sets the English hint "Please fill in" as the edit's tooltip.
    const struct {
        bool connected;
        const char* text;
        bool enabled;
        const char* hint;
    } cases[] = {{false, "1234", false, ""},
                 {true, "1234", true, ""},
                 {true, "123", false, ""},
                 {true, "", false, "Please fill in"}};
    for (const auto& c : cases) {
        // The connected state is taken from the checked SpeedButtonStart, so toggling it is enough
        // to simulate a connection.
        form->ui.SpeedButtonStart->setChecked(c.connected);
        edit->setText(QString::fromLatin1(c.text));
        form->updateWriteButton(edit, 4, button);
        EXPECT_EQ(button->isEnabled(), c.enabled) << c.text << " connected=" << c.connected;
        EXPECT_EQ(edit->toolTip(), QString::fromLatin1(c.hint)) << c.text;
    }
}
