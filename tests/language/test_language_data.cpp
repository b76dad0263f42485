// The shipped language file: six complete blocks whose component keys name
// real controls of the window, with a text wherever the window shows one.
#include "app/LanguageWidgets.h"
#include "app/TextTable.h"

#include <QAbstractButton>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QMap>
#include <QSet>
#include <QTabWidget>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "test_app.h"
#include "ui_UnitMain.h"

namespace {

const QStringList kCodes = {"DE", "EN", "RU", "SP", "F", "I"};

// How a control of the window definition shows text.
struct Control {
    QString cls;
    bool tabPage = false;
    bool translatableText = false; // has a caption meant for translation
};

// name -> control, from the window definition.
QMap<QString, Control> readWindowDefinition(const char* path) {
    QMap<QString, Control> controls;
    pugi::xml_document doc;
    if (!doc.load_file(path))
        return controls;
    for (const pugi::xpath_node& found : doc.select_nodes("//widget")) {
        const pugi::xml_node widget = found.node();
        Control c;
        c.cls = QString::fromUtf8(widget.attribute("class").value());
        c.tabPage = QString::fromUtf8(widget.parent().attribute("class").value()) == "QTabWidget";
        for (const pugi::xml_node& p : widget.children()) {
            const QString what = QString::fromUtf8(p.attribute("name").value());
            const bool caption =
                (QString::fromUtf8(p.name()) == "property" && (what == "text" || what == "title")) ||
                (QString::fromUtf8(p.name()) == "attribute" && what == "title");
            const pugi::xml_node str = p.child("string");
            if (caption && str && !QString::fromUtf8(str.child_value()).trimmed().isEmpty() &&
                QString::fromUtf8(str.attribute("notr").value()) != "true")
                c.translatableText = true;
        }
        controls.insert(QString::fromUtf8(widget.attribute("name").value()), c);
    }
    return controls;
}

bool showsCaption(const Control& c) {
    static const QSet<QString> kinds = {"QLabel",    "QPushButton",  "QToolButton",
                                        "QCheckBox", "QRadioButton", "QGroupBox"};
    return c.tabPage || kinds.contains(c.cls);
}

bool isFixedKey(const QString& key) {
    for (int i = 0; i < TextTable::Count; ++i) {
        if (key.compare(QLatin1String(TextTable::keyName(i)), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

class ShippedLanguageFile : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(file.load(TARVO_TEST_DATA_DIR "/languages.xml"), XmlResult::NoError);
        en = file.block(u"EN");
        ASSERT_FALSE(en.isEmpty());
    }
    LanguageFile file;
    LanguageBlock en;
};

TEST_F(ShippedLanguageFile, SixLanguagesWithTheSameKeys) {
    EXPECT_EQ(file.languageCodes(), kCodes);
    for (const QString& code : kCodes) {
        const LanguageBlock block = file.block(code);
        QStringList missing;
        QStringList extra;
        for (const QString& key : en.keys()) {
            if (block.find(key) == nullptr)
                missing << key;
        }
        for (const QString& key : block.keys()) {
            if (en.find(key) == nullptr)
                extra << key;
        }
        EXPECT_TRUE(missing.isEmpty()) << code.toStdString() << " lacks " << missing.join(' ').toStdString();
        EXPECT_TRUE(extra.isEmpty()) << code.toStdString() << " has extra " << extra.join(' ').toStdString();
    }
}

TEST_F(ShippedLanguageFile, EveryFixedTextIsSetInEveryLanguage) {
    for (const QString& code : kCodes) {
        TextTable table;
        fillTextTable(file.block(code), table);
        for (int i = 0; i < TextTable::Count; ++i)
            EXPECT_FALSE(table.at(i).isEmpty()) << code.toStdString() << " " << TextTable::keyName(i);
    }
}

TEST_F(ShippedLanguageFile, ComponentKeysMatchTheWindow) {
    const QMap<QString, Control> window = readWindowDefinition(TARVO_TEST_UI_FILE);
    if (window.isEmpty())
        GTEST_SKIP() << "no window definition at " << TARVO_TEST_UI_FILE;

    // Every component key names a control (the two dialog objects are not widgets).
    for (const QString& key : en.keys()) {
        // Program texts (txt...) are the program's own messages, not controls.
        if (key.startsWith(QLatin1String("txt"), Qt::CaseInsensitive))
            continue;
        if (!isFixedKey(key) || window.contains(key)) {
            EXPECT_TRUE(window.contains(key) || key.endsWith("DialogConfig"))
                << "no control " << key.toStdString();
        }
    }
    // Every caption that the window definition marks for translation has a key
    // (menus take their captions from fixed keys).
    for (auto it = window.cbegin(); it != window.cend(); ++it) {
        if (it->translatableText && showsCaption(*it)) {
            EXPECT_NE(en.find(it.key()), nullptr) << "no text for " << it.key().toStdString();
        }
    }

    for (const QString& code : kCodes) {
        const LanguageBlock block = file.block(code);
        for (const QString& key : en.keys()) {
            const LanguageEntry* entry = block.find(key);
            if (entry == nullptr || (isFixedKey(key) && !window.contains(key)))
                continue;
            if (key.startsWith(QLatin1String("txt"), Qt::CaseInsensitive)) {
                // A program text: a message in every language, no control.
                EXPECT_FALSE(entry->pieces.join("").isEmpty()) << code.toStdString() << " " << key.toStdString();
                continue;
            }
            const std::string where = code.toStdString() + " " + key.toStdString();
            const Control control = window.value(key);
            const bool dialog = key.endsWith("DialogConfig");
            if (dialog || (showsCaption(control) && control.translatableText)) {
                EXPECT_FALSE(entry->pieces.value(0).isEmpty()) << where << ": no caption";
            } else if (!showsCaption(control)) {
                // Edits, scroll bars, lists: the element is there for the technician's hint.
                EXPECT_TRUE(entry->hasHint && !entry->hintPieces.join("").isEmpty()) << where << ": no hint";
            }
            // A caption or hint given in English is given in every language.
            const LanguageEntry* english = en.find(key);
            EXPECT_EQ(entry->pieces.isEmpty(), english->pieces.isEmpty()) << where;
            EXPECT_EQ(entry->hasHint, english->hasHint) << where;
            if (entry->hasHint) {
                EXPECT_FALSE(entry->hintPieces.join("").isEmpty()) << where << ": empty hint";
            }
        }
    }
}

// Every program text the sources ask for is in every block: a key missing
// in the file would show the built-in English text in every language.
TEST_F(ShippedLanguageFile, EveryProgramTextTheSourcesUseIsInEveryLanguage) {
    QSet<QString> used;
    const QRegularExpression literal(QStringLiteral("\"(txt[A-Z][A-Za-z0-9_]*)\""));
    QDirIterator it(QStringLiteral(TARVO_TEST_SOURCE_DIR), {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile source(it.next());
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        for (auto m = literal.globalMatch(QString::fromUtf8(source.readAll())); m.hasNext();)
            used << m.next().captured(1);
    }
    ASSERT_GT(used.size(), 20);
    for (const QString& code : kCodes) {
        const LanguageBlock block = file.block(code);
        QStringList missing;
        for (const QString& key : used) {
            if (block.find(key) == nullptr)
                missing << key;
        }
        missing.sort();
        EXPECT_TRUE(missing.isEmpty()) << code.toStdString() << " lacks " << missing.join(' ').toStdString();
    }
}

// The help pages: one per language, each with the sections of the English
// page, written for an installed program.
TEST(ShippedHelpPages, SixLanguagesWithTheSameSections) {
    auto read = [](const QString& name) {
        QFile f(QStringLiteral(TARVO_TEST_DATA_DIR "/") + name);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    auto sections = [](const QString& page) {
        QStringList ids;
        for (auto m = QRegularExpression(QStringLiteral("<h2 id=\"([a-z]+)\">")).globalMatch(page); m.hasNext();)
            ids << m.next().captured(1);
        return ids;
    };
    const QStringList english = sections(read(QStringLiteral("help.html")));
    ASSERT_GE(english.size(), 10);
    for (const char* lang : {"en", "de", "ru", "es", "fr", "it"}) {
        const QString name =
            QLatin1String(lang) == QLatin1String("en") ? QStringLiteral("help.html") : QStringLiteral("help_%1.html").arg(lang);
        const QString page = read(name);
        ASSERT_FALSE(page.isEmpty()) << name.toStdString();
        EXPECT_TRUE(page.contains(QStringLiteral("<html lang=\"%1\">").arg(lang))) << name.toStdString();
        EXPECT_EQ(sections(page), english) << name.toStdString();
        // Every link inside the page leads to a section of it.
        for (auto m = QRegularExpression(QStringLiteral("href=\"#([a-z]+)\"")).globalMatch(page); m.hasNext();) {
            const QString target = m.next().captured(1);
            EXPECT_TRUE(english.contains(target)) << name.toStdString() << ": #" << target.toStdString();
        }
        // The installed program: the simulator and the access to the adapter,
        // no build folder.
        for (const char* word : {"quillon-sim", "dialout", "tarvo-programmer --port", "~/.local/state/tarvo-programmer/logs"})
            EXPECT_TRUE(page.contains(QLatin1String(word))) << name.toStdString() << " lacks " << word;
        EXPECT_FALSE(page.contains(QLatin1String("run.sh")) || page.contains(QLatin1String("build/")))
            << name.toStdString();
    }
}

// The shipped texts put onto the real window: every caption lands where the
// technician sees it, tab captions included, in every language.
TEST_F(ShippedLanguageFile, AppliedToTheWindow) {
    testApp();

    for (const QString& code : kCodes) {
        QMainWindow window;
        Ui::TFormMain ui;
        ui.setupUi(&window);
        const LanguageBlock block = file.block(code);
        applyLanguageBlock(&window, block);

        for (const QString& key : block.keys()) {
            const LanguageEntry* entry = block.find(key);
            auto* widget = window.findChild<QWidget*>(key);
            if (widget == nullptr || entry->pieces.isEmpty())
                continue;
            const std::string where = code.toStdString() + " " + key.toStdString();
            const QString first = entry->pieces.first();
            if (auto* label = qobject_cast<QLabel*>(widget)) {
                EXPECT_EQ(label->text(), entry->pieces.join('\n')) << where;
            } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
                EXPECT_EQ(button->text(), first) << where;
            } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
                EXPECT_EQ(group->title(), first) << where;
            } else if (key.startsWith("TabSheet")) {
                EXPECT_EQ(ui.PageControlMain->tabText(ui.PageControlMain->indexOf(widget)), first) << where;
            } else {
                ADD_FAILURE() << where << ": a caption for a control that shows none";
            }
            if (entry->hasHint) {
                EXPECT_EQ(widget->toolTip(), entry->hintPieces.join('\n')) << where;
                EXPECT_EQ(widget->property(kHintShownProperty), QVariant(true)) << where;
            }
        }
    }
}

} // namespace
