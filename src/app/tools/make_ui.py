#!/usr/bin/env python3
"""Writes src/app/UnitMain.ui, the window definition of the main window.

The window holds a few hundred controls; describing them here as a table of
tabs, groups and rows keeps the layout readable and consistent.  Run it after
changing the table:  python3 src/app/tools/make_ui.py

The .ui file is never edited by hand: a test runs this script with --check,
which writes nothing and fails when UnitMain.ui differs from what the table
gives (a hand edit there, or a table change that was not written out).
The typing limits of the edits (maxlen, keys) live in this table too.
"""
import difflib
import os
import sys
from xml.sax.saxutils import escape

KIND = {
    "edit": "QLineEdit", "button": "QPushButton", "check": "QCheckBox", "radio": "QRadioButton",
    "label": "QLabel", "combo": "QComboBox", "hscroll": "QScrollBar", "vscroll": "QScrollBar",
    "rich": "QPlainTextEdit", "image": "TPicture", "tool": "QToolButton",
}


class W:
    def __init__(self, kind, name, text=None, **p):
        self.kind, self.name, self.text, self.p = kind, name, text, p


def E(name, **p): return W("edit", name, **p)
def B(name, text, **p): return W("button", name, text, **p)
def C(name, text, **p): return W("check", name, text, **p)
def R(name, text, **p): return W("radio", name, text, **p)
def L(name, text, **p): return W("label", name, text, **p)
def N(name, text, **p): return W("label", name, text, unit=True, **p)   # unit / range label, not localised
def S(name, mn, mx, pos=None, step=1, page=None, vertical=False, **p):
    return W("vscroll" if vertical else "hscroll", name, min=mn, max=mx, pos=mn if pos is None else pos,
             step=step, page=page if page is not None else step, **p)
def RW(base, r="Read", w="Write", **p):
    return [B(base + "_R", r, **p.get("rp", {})), B(base + "_W", w, **p.get("wp", {}))]


class G:
    """A group box (name given) or a plain grid (name None) of rows of cells."""
    def __init__(self, name, title, rows, **p):
        self.name, self.title, self.rows, self.p = name, title, rows, p


class T:
    def __init__(self, name, title, columns, **p):
        self.name, self.title, self.columns, self.p = name, title, columns, p


def prop(name, inner, stdset=True):
    s = "" if stdset else ' stdset="0"'
    return f'<property name="{name}"{s}>{inner}</property>'


def string(t): return f"<string>{escape(t)}</string>"
def notr(t): return f'<string notr="true">{escape(t)}</string>'


out = []
ind = [0]


def emit(line): out.append("  " * ind[0] + line)


def widget(w):
    cls = KIND[w.kind]
    emit(f'<widget class="{cls}" name="{w.name}">')
    ind[0] += 1
    p = w.p
    if w.kind == "edit":
        if p.get("ro"): emit(prop("readOnly", "<bool>true</bool>"))
        if "maxlen" in p: emit(prop("tarvoMaxLength", f"<number>{p['maxlen']}</number>", False))
        if "keys" in p: emit(prop("tarvoKeys", notr(p["keys"]), False))
        if "text" in p: emit(prop("text", notr(p["text"])))
        width = p.get("width")
        if width is None and "maxlen" in p and p["maxlen"] <= 4:
            width = 40 + 12 * p["maxlen"]
        if width: emit(prop("maximumSize", f"<size><width>{width}</width><height>16777215</height></size>"))
        if p.get("maxlen", 0) >= 30 or p.get("wide"):
            emit(prop("minimumSize", "<size><width>260</width><height>0</height></size>"))
    elif w.kind in ("hscroll", "vscroll"):
        emit(prop("orientation", "<enum>Qt::%s</enum>" % ("Vertical" if w.kind == "vscroll" else "Horizontal")))
        emit(prop("minimum", f"<number>{p['min']}</number>"))
        emit(prop("maximum", f"<number>{p['max']}</number>"))
        emit(prop("value", f"<number>{p['pos']}</number>"))
        emit(prop("singleStep", f"<number>{p['step']}</number>"))
        emit(prop("pageStep", f"<number>{p['page']}</number>"))
        if w.kind == "hscroll":
            emit(prop("minimumSize", "<size><width>140</width><height>0</height></size>"))
        else:
            emit(prop("minimumSize", "<size><width>0</width><height>90</height></size>"))
    elif w.kind == "rich":
        emit(prop("readOnly", "<bool>true</bool>"))
        emit(prop("lineWrapMode", "<enum>QPlainTextEdit::NoWrap</enum>"))
        emit(prop("tarvoCapacity", f"<number>{p['capacity']}</number>", False))
    elif w.kind == "image":
        # The text stands in for a missing drawing; "picture" names the SVG
        # drawing in src/app/pictures/ that the picture shows at its size.
        emit(prop("text", notr(w.text or "")))
        if "picture" in p: emit(prop("picture", notr(p["picture"])))
        emit(prop("alignment", "<set>Qt::AlignCenter</set>"))
        emit(prop("frameShape", "<enum>QFrame::StyledPanel</enum>"))
        emit(prop("minimumSize", "<size><width>64</width><height>48</height></size>"))
    elif w.kind == "tool":
        emit(prop("text", string(w.text)))
        emit(prop("checkable", "<bool>true</bool>"))
        emit(prop("toolButtonStyle", "<enum>Qt::ToolButtonTextUnderIcon</enum>"))
        emit(prop("minimumSize", "<size><width>120</width><height>40</height></size>"))
    elif w.kind == "combo":
        if p.get("editable"): emit(prop("editable", "<bool>true</bool>"))
        if p.get("minw"): emit(prop("minimumSize", f"<size><width>{p['minw']}</width><height>0</height></size>"))
    elif w.kind == "label":
        emit(prop("text", notr(w.text) if p.get("unit") else string(w.text)))
        if "buddy" in p: emit(prop("buddy", f"<cstring>{p['buddy']}</cstring>"))
        if p.get("wrap"): emit(prop("wordWrap", "<bool>true</bool>"))
    else:
        emit(prop("text", string(w.text)))
    if p.get("disabled"): emit(prop("enabled", "<bool>false</bool>"))
    if p.get("hidden"): emit(prop("visible", "<bool>false</bool>"))
    if "tip" in p: emit(prop("toolTip", string(p["tip"])))
    ind[0] -= 1
    emit("</widget>")


def grid_rows(rows, lname):
    # One empty column after the last takes the spare width, so the controls
    # keep their natural sizes and stay together at the left.
    ncols = max(sum(c[1] if isinstance(c, tuple) else 1 for c in row) for row in rows)
    stretch = ",".join(["0"] * ncols + ["1"])
    emit(f'<layout class="QGridLayout" name="{lname}" columnstretch="{stretch}">')
    ind[0] += 1
    for r, row in enumerate(rows):
        c = 0
        for cell in row:
            span = 1
            if isinstance(cell, tuple):
                cell, span = cell
            if cell is not None:
                extra = f' colspan="{span}"' if span > 1 else ""
                emit(f'<item row="{r}" column="{c}"{extra}>')
                ind[0] += 1
                if isinstance(cell, G):
                    group(cell)
                else:
                    widget(cell)
                ind[0] -= 1
                emit("</item>")
            c += span
    ind[0] -= 1
    emit("</layout>")


def group(g):
    emit(f'<widget class="QGroupBox" name="{g.name}">')
    ind[0] += 1
    emit(prop("title", string(g.title)))
    if g.p.get("disabled"): emit(prop("enabled", "<bool>false</bool>"))
    if g.p.get("hidden"): emit(prop("visible", "<bool>false</bool>"))
    grid_rows(g.rows, "grid_" + g.name)
    ind[0] -= 1
    emit("</widget>")


def spacer(name, vertical=True):
    o = "Qt::Vertical" if vertical else "Qt::Horizontal"
    emit(f'<spacer name="{name}">')
    emit(f'  <property name="orientation"><enum>{o}</enum></property>')
    emit('  <property name="sizeHint" stdset="0"><size><width>0</width><height>0</height></size></property>')
    emit("</spacer>")


def tab(t):
    # The page holds a frameless scroll area with the columns inside: on a
    # small screen (1024x768) a page that needs more room scrolls instead of
    # pushing the window past the screen's edge.
    emit(f'<widget class="QWidget" name="{t.name}">')
    ind[0] += 1
    emit(f'<attribute name="title">{string(t.title)}</attribute>')
    emit(f'<layout class="QVBoxLayout" name="page_{t.name}">')
    ind[0] += 1
    for side in ("left", "top", "right", "bottom"):
        emit(prop(f"{side}Margin", "<number>0</number>"))
    emit("<item>")
    ind[0] += 1
    emit(f'<widget class="QScrollArea" name="scroll_{t.name}">')
    ind[0] += 1
    emit(prop("frameShape", "<enum>QFrame::NoFrame</enum>"))
    emit(prop("widgetResizable", "<bool>true</bool>"))
    emit(f'<widget class="QWidget" name="content_{t.name}">')
    ind[0] += 1
    emit(f'<layout class="QHBoxLayout" name="hbox_{t.name}">')
    ind[0] += 1
    for i, col in enumerate(t.columns):
        emit("<item>")
        ind[0] += 1
        emit(f'<layout class="QVBoxLayout" name="vbox_{t.name}_{i}">')
        ind[0] += 1
        stretch_last = False
        for g in col:
            emit("<item>")
            ind[0] += 1
            if isinstance(g, G):
                group(g)
            else:
                widget(g)
                if g.kind == "rich":
                    stretch_last = True
            ind[0] -= 1
            emit("</item>")
        if not stretch_last:
            emit("<item>")
            ind[0] += 1
            spacer(f"vspace_{t.name}_{i}")
            ind[0] -= 1
            emit("</item>")
        ind[0] -= 1
        emit("</layout>")
        ind[0] -= 1
        emit("</item>")
    ind[0] -= 1
    emit("</layout>")
    for _ in range(2):  # the content widget, the scroll area
        ind[0] -= 1
        emit("</widget>")
    ind[0] -= 1
    emit("</item>")
    ind[0] -= 1
    emit("</layout>")
    ind[0] -= 1
    emit("</widget>")


RO = dict(ro=True)
DIS = dict(disabled=True)
HID = dict(hidden=True)

# ---------------------------------------------------------------- the tabs
tabs = [
    T("TabSheetPC_COM", "Port", [
        [G("GroupBoxPort", "Serial port", [
            [L("LabelComPort", "Port:", buddy="ComboBoxComPort"), (W("combo", "ComboBoxComPort", editable=True, minw=260), 2),
             B("ButtonCOMRefresh", "Refresh")],
            [L("LabelComPortConfig", "Line:", buddy="EditComPortConfig", hidden=True),
             E("EditComPortConfig", ro=True, hidden=True, text="19200/8N1", width=120),
             W("image", "Image2", "9600", picture="adapter-9600.svg", hidden=True, disabled=True),
             W("image", "Image4", "19200", picture="adapter-19200.svg", hidden=True, disabled=True)],
            [(W("tool", "SpeedButtonStart", "Start", disabled=True), 2), B("ButtonAll_R", "Read all", hidden=True),
             B("ButtonAll_W", "Write all")],
            [B("ButtonProgrammerRes", "Programmer reset", hidden=True, disabled=True),
             B("ButtonPrev", "<", hidden=True), B("ButtonNext", ">", hidden=True)],
        ]),
         G("GroupBoxView", "View", [
             [C("CheckBoxEasy", "Advanced view (all parameter tabs)")],
             [C("CheckBoxVerifyWrite", "Verify after writing")],
             [C("CheckBoxLogfile", "Write log file", hidden=True)],
         ])],
        [G("GroupBoxPictures", "Device", [
            [W("image", "pictureQLLumo", "Quillon LUMO", picture="lumo.svg"),
             W("image", "Image1", "Quillon", picture="quillon.svg"),
             W("image", "Image3", "Quillon", picture="quillon.svg", hidden=True, disabled=True)],
            [W("image", "Image5", "", hidden=True), W("image", "Image6", "", hidden=True)],
        ])],
    ]),
    T("TabSheetSubscription", "Subscription", [
        [G("GroupBoxAc", "Authentication code (AC)", [
            [L("LabelAc", "AC:", buddy="EditAc"), E("EditAc", maxlen=8, keys="digits", width=120),
             C("CheckBoxACFactory", "AC Factory")] + RW("ButtonAc", rp=DIS, wp=DIS),
        ]),
         G("GroupBoxPark", "PARK of the base station", [
             [L("LabelPark", "PARK:", buddy="EditPark"), E("EditParkLen", disabled=True, text="31", width=40),
              E("EditPark", ro=True, disabled=True, maxlen=11, width=130),
              E("EditParkCS", ro=True, disabled=True, width=40)] + RW("ButtonPark", rp=DIS, wp=DIS),
             [L("LabelParkHex", "Received:", buddy="EditParkHex"), (E("EditParkHex", ro=True, disabled=True), 3),
              (B("ButtonTagRes", "Restart device", disabled=True), 2)],
         ]),
         G("GroupBoxSari", "SARI", [
             [L("LabelSari", "SARI:", buddy="EditSari"), (E("EditSari", maxlen=14, keys="dial", width=150), 3),
              C("CheckBoxSariOff", "SARI off")] + RW("ButtonSari", rp=DIS, wp=DIS),
             [L("LabelSariParts", "Length, digits, check:", buddy="ShowSARI"), E("EditSariLen", disabled=True, width=40),
              E("ShowSARI", ro=True, disabled=True, maxlen=11, width=130),
              E("EditSariCS", ro=True, disabled=True, keys="digits", width=40)],
             [E("EditPli", hidden=True, disabled=True, keys="digits"), B("ButtonPli_R", "Read", hidden=True, disabled=True),
              B("ButtonPli_W", "Write", hidden=True, disabled=True)],
         ])],
    ]),
    T("TabSheetConfiguration_1", "Configuration", [
        [G("GroupBoxAlarmNr", "Alarm number", [
            [L("LabelAlarmNr", "Number:", buddy="EditAlarmNr"), E("EditAlarmNr", maxlen=30, keys="dial", width=260),
             C("CheckBoxAlarmNr", "Active")] + RW("ButtonAlarmNr", rp=DIS, wp=DIS),
        ]),
         G("GroupBoxPin", "PIN", [
             [L("LabelPin", "PIN:", buddy="EditPin"), E("EditPin", maxlen=4, keys="digits")] + RW("ButtonPin", rp=DIS, wp=DIS),
         ]),
         G("GroupBoxRing", "Ring", [
             [L("LabelRingType", "Ring type:", buddy="ComboBoxRingType"), (W("combo", "ComboBoxRingType", minw=180), 2)]
             + RW("ButtonGroupRing"),
             [L("LabelGroupRing", "Group ring:", buddy="CheckBoxGroupRing"), C("CheckBoxGroupRing", "On")],
         ])],
        [G("GroupBoxAudio", "Audio", [
            [L("LabelLsVol", "Loudspeaker volume:", buddy="EditLsVol"), E("EditLsVol", maxlen=1),
             N("LabelLsVolMin", "1"), S("ScrollBarLSVol", 0, 7), N("LabelLsVolMax", "8")],
            [L("LabelSigVol", "Signal volume:", buddy="EditSigVol"), E("EditSigVol", maxlen=1),
             N("LabelSigVolMin", "1"), S("ScrollBarSigVol", 0, 1), N("LabelSigVolMax", "2")],
            [L("LabelBeep", "Beep volume:", buddy="EditBeep"), E("EditBeep", maxlen=1),
             N("LabelBeepMin", "0"), S("ScrollBarBeep", 0, 3), N("LabelBeepMax", "3")],
            [(G("GroupBoxAudioSpecial", "Microphone and speaker level", [
                [L("LabelMic", "Microphone gain:", buddy="EditMic"), E("EditMic", maxlen=2),
                 N("LabelMicMin", "0"), S("ScrollBarMic", 0, 15), N("LabelMicMax", "30")],
                [C("CheckBoxMic", "Automatic gain", disabled=True)],
                [L("LabelNiveau", "Speaker level:", buddy="EditNiveau"), E("EditNiveau", maxlen=1, disabled=True),
                 N("LabelNiveauMin", "1"), S("ScrollBarNiveau", 1, 7), N("LabelNiveauMax", "7")],
            ]), 5)],
            [None, None, None] + RW("ButtonLsVol", rp=DIS, wp=DIS),
        ], hidden=True)],
    ]),
    T("TabSheetConfiguration_2", "Configuration 2", [
        [G("GroupBoxOptions", "Options", [
            [C("CheckBoxBeacon", "Beacon"), C("CheckBoxSMSonEvent", "SMS on event")],
            [C("CheckBoxCallOnEvent", "Call on event"), C("CheckBoxSpecLocAl", "Special location alarm")],
            [C("CheckBoxSpecLocReq", "Special location request"), C("CheckBoxTrembler", "Trembler")],
            [C("CheckBoxSpeechPhrase", "Speech phrase"), C("CheckBoxVoiceOff", "Voice off")],
            [C("CheckBoxHospital", "Hospital"), E("EditOptions", hidden=True)],
            RW("ButtonOptions"),
        ]),
         G("GroupBoxPCNummer", "PC number", [
             [L("LabelPCNummer", "Number:", buddy="EditPCNummer"), E("EditPCNummer", maxlen=30, width=260)]
             + RW("ButtonPCNr", rp=DIS, wp=DIS),
         ])],
        [G("GroupBoxShocks", "Shocks", [
            [C("CheckBoxShocks", "Shocks"), R("RadioButtonShocks1", "Mode 1"), R("RadioButtonShocks2", "Mode 2")],
            [L("LabelShocksSec", "Time (s):", buddy="EditShocksSec"), E("EditShocksSec", maxlen=3),
             S("ScrollShocksSec", 20, 254, step=2, page=2)],
            RW("ButtonShocks"),
        ])],
    ]),
    T("TabSheetBRONDA", "Alarm", [
        [G("GroupBoxOptionsBronda", "Options", [
            [C("CheckBoxDECTinChargeBronda", "DECT while charging"), C("CheckBoxHospitalTarvoSoS", "Hospital mode")],
            [C("CheckBoxBatLowTarvoSoS", "Battery low alarm"), C("CheckBoxIndToneOffBronda", "Indication tone off")],
            [C("CheckBoxPersonalAlarmQL", "Personal alarm"), C("CheckBoxQuickAlarm", "Quick alarm")],
            [C("CheckBoxIcCMicOffBronda", "Microphone off in call"), C("CheckBoxSilentAlarmTarvoSoS", "Silent alarm")],
            [C("CheckBoxMicDelay", "Microphone delay"), C("CheckBoxMicOffBronda", "Microphone off")],
            [E("EditOptionsBronda", hidden=True)] + RW("ButtonOptionsBronda", rp=DIS, wp=DIS),
        ]),
         G("GroupBoxBusyHandling", "Busy numbers", [
             [L("LabelBusyNoOne", "Busy number 1:", buddy="EditBusyNoOne"), (E("EditBusyNoOne", maxlen=30), 4)],
             [L("LabelBusyNoTwo", "Busy number 2:", buddy="EditBusyNoTwo"), (E("EditBusyNoTwo", maxlen=30), 4)],
             [L("LabelBusyNoThree", "Busy number 3:", buddy="EditBusyNoThree"), (E("EditBusyNoThree", maxlen=30), 4)],
             [L("LabelBusyNoFour", "Busy number 4:", buddy="EditBusyNoFour"), (E("EditBusyNoFour", maxlen=30), 4)],
             [L("LabelBusyTimer", "Busy timer (s):", buddy="EditBusyTimer"), E("EditBusyTimer", maxlen=4, keys="digits"),
              N("LabelBusyTimerMin", "25"), S("ScrollBarBusyTimer", 25, 1280, pos=45, step=5, page=5),
              N("LabelBusyTimerMax", "1280")],
             [C("CheckBoxConfirmation", "Confirmation", hidden=True),
              E("EditConfirmation", hidden=True, disabled=True, maxlen=1, keys="digits")] + RW("ButtonBusyNo"),
         ])],
        [G("GroupBoxShocksBronda", "Sensors", [
            [C("CheckBoxShocks1", "Shock mode 1"), C("CheckBoxShocks2", "Shock mode 2"),
             C("CheckBoxShocksBronda", "Shocks", hidden=True, disabled=True)],
            [L("LabelShocksSecBronda", "Shock time (s):", buddy="EditShocksSecBronda"),
             E("EditShocksSecBronda", maxlen=3),
             N("LabelShocksSecBrondaRange", "20 .. 254"),
             S("ScrollBarShocksSecBronda", 20, 254, step=2, page=2, vertical=True)],
            [C("CheckBoxHorizontal", "Horizontal position"), C("CheckBoxAccelerometer", "Accelerometer")],
            [L("LabelHorizontalSec", "Horizontal time (s):", buddy="EditHorizontalSec"),
             E("EditHorizontalSec", maxlen=2, keys="digits"), N("LabelHorizontalSecRange", "20 .. 85"),
             S("ScrollBarHorizontalSec", 20, 85)],
            [L("LabelPreAlarm", "Pre-alarm time (s):", buddy="EditPreAlarm"), E("EditPreAlarm", maxlen=3),
             N("LabelPreAlarmRange", "0 .. 254"), S("ScrollBarPreAlarm", 0, 254, vertical=True)],
            [None, None] + RW("ButtonShocksBronda", rp=DIS, wp=DIS),
        ]),
         G("GroupBoxOffHook", "Off-hook", [
             [R("RadioButtonOffHook_0", "Mode 0"), R("RadioButtonOffHook_1", "Mode 1"),
              R("RadioButtonOffHook_2", "Mode 2"), R("RadioButtonOffHook_3", "Mode 3")],
             [L("LabelOnHook", "On-hook time:", buddy="EditOnHook"), E("EditOnHook", maxlen=3, keys="digits")]
             + RW("ButtonOffHook"),
         ])],
    ]),
    T("TabSheetTAG", "TAG", [
        [G("GroupBoxDevice", "Device", [
            [L("LabelSerialNumber", "Serial number:", buddy="EditSerialNumber"), E("EditSerialNumber", ro=True),
             E("EditIPEICs", ro=True, width=40), B("ButtonSerialNumber_R", "Read")],
            [L("LabelFirmware", "Firmware:", buddy="EditFirmware"), (E("EditFirmware", ro=True, wide=True), 2),
             B("ButtonFirmware_R", "Read", disabled=True)],
            [L("LabelBattery", "Battery:", buddy="EditBattery"), E("EditBattery", ro=True),
             L("LabelBatteryLevel", ""), B("ButtonBattery_R", "Read", disabled=True)],
            [L("LabelTemperature", "Temperature (°C):", buddy="EditTemperature", hidden=True),
             E("EditTemperature", ro=True, hidden=True, width=60), None,
             B("ButtonTemperature_R", "Read", hidden=True)],
            [L("LabelFeaturePack", "Feature package:", buddy="EditFeaturePack", hidden=True),
             E("EditFeaturePack", hidden=True, width=80), W("combo", "ComboBoxFeaturePack", hidden=True, minw=140),
             B("ButtonFeaturePack_R", "Read", hidden=True), B("ButtonFeaturePack_W", "Write", hidden=True)],
            [None, (B("ButtonTestLoop", "Test mic/speaker loop", hidden=True, disabled=True), 2)],
        ]),
         G("GroupBoxPhrase", "Speech phrase", [
             [L("LabelPhrase", "Phrase:", buddy="EditPhrase"), E("EditPhrase", maxlen=3, keys="digits")] + RW("ButtonPhrase"),
         ]),
 ],
    ]),
    T("TabSheetTrivane", "Trivane", [
        [G("GroupBoxTVProtocol", "DTMF alarm protocol", [
            [L("LabelTVProtocol", "Protocol", buddy="CheckBoxTVProtokoll"), C("CheckBoxTVProtokoll", "Active"),
             B("ButtonTV_R", "Read"), B("ButtonTV_W", "Write")],
            [(G("GroupBoxTV", "Parameters", [
                [L("LabelTV_BS_Anzahl", "No of base stations", buddy="EditTV_BS_Anzahl"),
                 E("EditTV_BS_Anzahl", maxlen=1, keys="digits", ro=True), S("ScrollBarTV_BS_Anzahl", 1, 5),
                 L("LabelTV_BS_AnzahlUnit", "entries")],
                [L("LabelTV_BS_Laenge", "Length of PARK", buddy="EditTV_BS_Laenge"),
                 E("EditTV_BS_Laenge", maxlen=1, keys="digits", ro=True), S("ScrollBarTV_BS_Laenge", 1, 6),
                 L("LabelTV_BS_LaengeUnit", "digits")],
                [L("LabelTV_DTMF_On", "DTMF pulse", buddy="EditTV_DTMF_On"),
                 E("EditTV_DTMF_On", maxlen=3, keys="digits", ro=True), S("ScrollBarTV_DTMF_On", 60, 300, step=10, page=10),
                 N("LabelTV_DTMF_OnUnit", "ms")],
                [L("LabelTV_DTMF_Off", "DTMF pause", buddy="EditTV_DTMF_Off"),
                 E("EditTV_DTMF_Off", maxlen=3, keys="digits", ro=True), S("ScrollBarTV_DTMF_Off", 60, 300, step=10, page=10),
                 N("LabelTV_DTMF_OffUnit", "ms")],
                [L("LabelTV_DTMF_Vol", "DTMF volume", buddy="EditTV_DTMF_Vol"),
                 E("EditTV_DTMF_Vol", keys="digits", ro=True, width=60), S("ScrollBarTV_DTMF_Vol", 1, 7)],
            ]), 4)],
        ])],
    ]),
    T("TabSheetReset", "Service", [
        [G("GroupBoxReset", "Factory reset", [
            [B("ButtonTagFactoryRes", "Factory reset", disabled=True)],
            [B("ButtonTagFactoryResParam", "Reset parameters", disabled=True)],
            [B("ButtonTAGFactoryCompleteRes", "Complete factory reset")],
        ]),
         G("GroupBoxDialPause", "Dial pause", [
             [C("CheckBoxDialPause", "Dial pause")] + RW("ButtonDialPause", wp=DIS),
         ])],
        [G("GroupBoxRangeAl", "Range alarm", [
            [C("CheckBoxRangeOff", "Range alarm off")],
            [L("LabelRangeAl", "Range value (0-255):", buddy="EditRangeAl"), E("EditRangeAl", maxlen=3)],
            [L("LabelRangeRssi", "RSSI threshold (0-63):", buddy="EditRangeRssi"), E("EditRangeRssi", maxlen=2)],
            [None] + RW("ButtonRangeAl", rp=DIS),
        ])],
    ]),
    T("TabSheetManual", "Manual", [
        [G("GroupBoxManual", "Manual command", [
            [L("LabelManualCommand", "Command:", buddy="EditManualCommand"), E("EditManualCommand", wide=True),
             B("ButtonManualCommand", "Send")],
        ]),
         W("rich", "RichEditManualAnswer", capacity=10000)],
        [W("rich", "RichEditDebug", capacity=30000, hidden=True, disabled=True)],
    ]),
    T("TabSheetLumo", "Quillon LUMO", [
        [G("GroupBoxLumoDevice", "Device", [
            [L("LabelSerialNumberLumo", "Serial number:", buddy="EditSerialNumberLumo"), E("EditSerialNumberLumo", ro=True),
             E("EditIPEICsLumo", ro=True, width=40), B("ButtonSerialNumberLumo_R", "Read")],
            [L("LabelFirmwareLumo", "Firmware:", buddy="EditFirmwareLumo"), (E("EditFirmwareLumo", ro=True, wide=True), 2),
             B("ButtonFirmwareLumo_R", "Read", hidden=True, disabled=True)],
            [L("LabelParkLumo", "PARK:", buddy="EditParkHexLumo"), (E("EditParkHexLumo", ro=True), 2)],
            [L("LabelFPLumo", "Features:", buddy="EditFPLumo"), (E("EditFPLumo", ro=True), 2)],
            [L("LabelBatteryLumo", "Battery:", buddy="EditBatteryLumo"), (E("EditBatteryLumo", ro=True), 2),
             B("ButtonBatteryLumo_R", "Read", hidden=True)],
            [L("LabelPhraseLumo", "Phrase:", buddy="EditPhraseLumo"), (E("EditPhraseLumo", ro=True), 2)],
        ]),
         G("GroupBoxLumoReset", "Reset", [
             [B("ButtonTagResLumo", "Restart device", disabled=True),
              B("ButtonTAGFactoryCompleteResLumo", "Complete factory reset")],
         ])],
        [G("GroupBoxLumoNumbers", "Call numbers", [
            [L("LabelAlarmNrLumo", "Alarm number:", buddy="EditAlarmNrLumo"), E("EditAlarmNrLumo", maxlen=30, keys="dial"),
             C("CheckBoxAlarmNrLumo", "Active")],
            [L("LabelBusyNoOneLumo", "Busy number 1:", buddy="EditBusyNoOneLumo"), E("EditBusyNoOneLumo", maxlen=30)],
            [L("LabelBusyNoTwoLumo", "Busy number 2:", buddy="EditBusyNoTwoLumo"), E("EditBusyNoTwoLumo", maxlen=30)],
            [L("LabelBusyNoThreeLumo", "Busy number 3:", buddy="EditBusyNoThreeLumo"), E("EditBusyNoThreeLumo", maxlen=30)],
            [L("LabelBusyNoFourLumo", "Busy number 4:", buddy="EditBusyNoFourLumo"), E("EditBusyNoFourLumo", maxlen=30)],
            [None, B("ButtonBusyNoLumo_R", "Read"), B("ButtonBusyNoLumo_W", "Write")],
        ])],
    ]),
]

MENUS = [
    ("Datei", "File", [("TemplateLaden", "Load template...", "Ctrl+T"), ("KonfigLaden", "Load configuration...", "Ctrl+K"),
                       ("Speichernunter", "Save as...", "Ctrl+S"), None, ("Beenden", "Quit", "Ctrl+B")]),
    ("Sprache", "Language", [("Deutsch1", "Deutsch", None), ("Englisch1", "English", None),
                             ("Russisch1", "Русский", None), ("Spanisch1", "Español", None),
                             ("Franzsisch1", "Français", None), ("Italienisch1", "Italiano", None)]),
    ("Hilfe", "Help", None),
    ("About", "About", [("Revision", "Revision", None), None, ("homepage1", "Homepage", None),
                        ("URL1", "URL1", None), ("URL2", "URL2", None)]),
]
LANG_ITEMS = {"Deutsch1", "Englisch1", "Russisch1", "Spanisch1", "Franzsisch1", "Italienisch1"}


def main():
    emit('<?xml version="1.0" encoding="UTF-8"?>')
    emit('<ui version="4.0">')
    emit(" <class>TFormMain</class>")
    ind[0] = 1
    emit('<widget class="QMainWindow" name="TFormMain">')
    ind[0] += 1
    emit(prop("geometry", "<rect><x>0</x><y>0</y><width>1180</width><height>720</height></rect>"))
    emit(prop("windowTitle", notr("TFormMain")))
    emit('<widget class="QWidget" name="centralwidget">')
    ind[0] += 1
    emit('<layout class="QVBoxLayout" name="vbox_central">')
    ind[0] += 1
    emit("<item>")
    ind[0] += 1
    emit('<widget class="QTabWidget" name="PageControlMain">')
    ind[0] += 1
    emit(prop("currentIndex", "<number>0</number>"))
    for t in tabs:
        tab(t)
    ind[0] -= 1
    emit("</widget>")
    ind[0] -= 1
    emit("</item>")
    emit("<item>")
    ind[0] += 1
    widget(E("EditStatusBar", ro=True))
    ind[0] -= 1
    emit("</item>")
    ind[0] -= 1
    emit("</layout>")
    ind[0] -= 1
    emit("</widget>")
    # menu bar
    emit('<widget class="QMenuBar" name="menubar">')
    ind[0] += 1
    for name, title, items in MENUS:
        if items is None:
            continue
        emit(f'<widget class="QMenu" name="{name}">')
        emit(f"  {prop('title', string(title))}")
        for it in items:
            emit('  <addaction name="separator"/>' if it is None else f'  <addaction name="{it[0]}"/>')
        emit("</widget>")
    for name, _, items in MENUS:
        emit(f'<addaction name="{name if items is None else name}"/>')
    ind[0] -= 1
    emit("</widget>")
    for name, title, items in MENUS:
        acts = [(name, title, None)] if items is None else [i for i in items if i]
        for aname, text, sc in acts:
            emit(f'<action name="{aname}">')
            if aname in LANG_ITEMS:
                emit("  " + prop("checkable", "<bool>true</bool>"))
            emit("  " + prop("text", string(text)))
            if sc:
                emit("  " + prop("shortcut", notr(sc)))
            emit("</action>")
    ind[0] -= 1
    emit("</widget>")
    emit(" <customwidgets>")
    emit("  <customwidget>")
    emit("   <class>TPicture</class>")
    emit("   <extends>QLabel</extends>")
    emit("   <header>app/Picture.h</header>")
    emit("  </customwidget>")
    emit(" </customwidgets>")
    emit(" <resources/>")
    emit(" <connections/>")
    emit("</ui>")
    text = "\n".join(out) + "\n"
    path = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "UnitMain.ui"))
    if "--check" in sys.argv[1:]:
        return check(path, text)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return 0


def check(path, text):
    """Compares the file with the generated text; 0 when they are equal."""
    try:
        with open(path, encoding="utf-8") as f:
            current = f.read()
    except OSError as e:
        print(f"{path}: {e.strerror}", file=sys.stderr)
        return 1
    if current == text:
        return 0
    diff = list(difflib.unified_diff(current.splitlines(), text.splitlines(),
                                     "UnitMain.ui (as it is)", "UnitMain.ui (from make_ui.py)", lineterm=""))
    print(f"{path} is not what make_ui.py writes.\n"
          "Change the table in make_ui.py and run it (python3 src/app/tools/make_ui.py); "
          "an edit made only in the .ui file would be lost at the next run.", file=sys.stderr)
    shown = 60
    print("\n".join(diff[:shown]), file=sys.stderr)
    if len(diff) > shown:
        print(f"... {len(diff) - shown} more diff lines", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
