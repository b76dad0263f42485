// The groups' toolkit: the text conversion both ways and the edit/scroll-bar
// binding, on bare controls.
#include "SimFixture.h"

#include "connection/Connection.h"
#include "app/EditBar.h"

#include <QLineEdit>
#include <QObject>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <string>

namespace {
class GroupToolkit : public ::testing::Test {
protected:
    void SetUp() override { ensureTestApplication(); }
};
} // namespace

TEST_F(GroupToolkit, TextAndBytes) {
    using namespace std::string_literals;
    // The code page's bytes both ways (UTF-8 here); the SARI's form keeps one
    // byte per character.
    const QString typed = QStringLiteral("0123 *#\u00e4");
    EXPECT_EQ(groupkit::deviceText(typed), "0123 *#\xc3\xa4");
    EXPECT_EQ(groupkit::fromDeviceText(groupkit::deviceText(typed)), typed);
    EXPECT_EQ(groupkit::onePerCharacter(typed), "0123 *#\xe4");
    EXPECT_EQ(groupkit::fromOnePerCharacter(groupkit::onePerCharacter(typed)), typed);
    // A NUL in an answer's bytes ends the text.
    EXPECT_EQ(groupkit::fromDeviceText("12\0"
                                       "34"s),
              QStringLiteral("12"));
    EXPECT_EQ(groupkit::fromDeviceText(""), QString());
}

TEST_F(GroupToolkit, EditAndBarFollowEachOtherWithinTheCodecsRange) {
    QObject context;
    QLineEdit edit;
    QScrollBar bar;
    bar.setRange(0, 1000); // the definition's range gives way to the codec's
    int moved = 0;
    int edited = 0;
    groupkit::bindEditBar(
        &context, &edit, &bar,
        {.range = {20, 85}, .barMoved = [&](int) { ++moved; }, .edited = [&] { ++edited; }});
    EXPECT_EQ(bar.minimum(), 20);
    EXPECT_EQ(bar.maximum(), 85);

    bar.setValue(40); // the edit shows the position, and its rule leaves the bar there
    EXPECT_EQ(edit.text(), QStringLiteral("40"));
    EXPECT_EQ(bar.value(), 40);
    EXPECT_EQ(moved, 1);

    const struct {
        const char* text;
        int bar; // where the bar ends
    } typedCases[] = {
        {"60", 60}, {"999", 85}, {"5", 20}, {"-3", 20}, {"70x", 70}, {"abc", 20}, {"", 20},
    };
    for (const auto& c : typedCases) {
        edit.setText(QString::fromLatin1(c.text));
        EXPECT_EQ(bar.value(), c.bar) << c.text;
    }
    // An emptied edit leaves the bar (and is not filled again).
    bar.setValue(50);
    edit.clear();
    EXPECT_EQ(bar.value(), 50);
    EXPECT_TRUE(edit.text().isEmpty());
    EXPECT_GT(edited, 0);

    // A group's own rules: a text of its own, a position only for a valid text.
    QLineEdit digit;
    QScrollBar digitBar;
    groupkit::bindEditBar(&context, &digit, &digitBar,
                          {.range = {0, 7},
                           .text = [](int p) { return QString::number(p + 1); },
                           .position = [](const QString& t) -> std::optional<int> {
                               const int v = t.toInt();
                               return v >= 1 && v <= 8 ? std::optional<int>(v - 1) : std::nullopt;
                           }});
    digitBar.setValue(3);
    EXPECT_EQ(digit.text(), QStringLiteral("4"));
    digit.setText(QStringLiteral("9"));
    EXPECT_EQ(digitBar.value(), 3);
    digit.setText(QStringLiteral("8"));
    EXPECT_EQ(digitBar.value(), 7);

    // The rules end with the context.
    QLineEdit afterwards;
    QScrollBar afterwardsBar;
    {
        QObject shortLived;
        groupkit::bindEditBar(&shortLived, &afterwards, &afterwardsBar, {.range = {0, 10}});
    }
    afterwardsBar.setValue(5);
    EXPECT_TRUE(afterwards.text().isEmpty());
}
