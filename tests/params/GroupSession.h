// What the tests of the parameter groups' cores on a unit's session without a
// window share: the session fixture with a scripted unit on a real pty, the
// model's rows by element name, values given as a file gives them, and the
// looks at what a read or a write left behind (the model, the group's mark,
// the wire, the status).
#pragma once

#include "SessionFixture.h"

#include "config/ConfigDocument.h"
#include "connection/Connection.h"
#include "model/UnitFields.h"
#include "model/UnitModel.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace groupsession {

// The row of an element of the element table.
inline std::size_t row(const char* element) {
    const auto r = model::rowOf(element);
    EXPECT_TRUE(r.has_value()) << element;
    return r.value_or(0);
}

// A text value (a bare string literal would become a flag).
inline model::Value str(const char* text) {
    return std::string(text);
}

// A value of one element, as a file gives it or as the model is to hold it.
struct Field {
    const char* element;
    model::Value value;
};

} // namespace groupsession

class GroupSessionTest : public SessionTest {
protected:
    model::CUnitModel& unitModel() { return session->model(); }

    // The unit receives command, answers reply, and the next tick decodes it.
    void exchange(const std::string& command, const std::string& reply) {
        expectCommand(command);
        ASSERT_TRUE(answer(reply));
        tick();
    }
    bool nothingSent() { return sentSinceLastRead().empty(); }

    // The values as a loaded file gives them (they must stay as given: a
    // value the model's rules would change is no fixture of a group's rule).
    void give(const std::vector<groupsession::Field>& fields) {
        for (const auto& f : fields) {
            const std::size_t r = groupsession::row(f.element);
            unitModel().set(r, f.value, model::Origin::File);
            ASSERT_TRUE(unitModel().value(r) == f.value)
                << f.element << " holds \"" << unitModel().text(r) << "\", not \""
                << model::documentText(f.value) << "\"";
        }
    }

    // The model holds these values.
    void expectValues(const std::vector<groupsession::Field>& fields) {
        for (const auto& f : fields) {
            const std::size_t r = groupsession::row(f.element);
            EXPECT_TRUE(unitModel().value(r) == f.value)
                << f.element << ": \"" << unitModel().text(r) << "\", expected \""
                << model::documentText(f.value) << "\"";
        }
    }

    // ... and holds them as the values read from the unit.
    void expectRead(const std::vector<groupsession::Field>& fields) {
        expectValues(fields);
        for (const auto& f : fields) {
            const std::size_t r = groupsession::row(f.element);
            EXPECT_TRUE(unitModel().readValue(r) == f.value)
                << f.element << " as read: \"" << model::documentText(unitModel().readValue(r))
                << "\", expected \"" << model::documentText(f.value) << "\"";
        }
    }

    // The connection waits for nothing and no chain runs.
    void expectQuiet() {
        EXPECT_EQ(conn().state(), Conn::Ready);
        EXPECT_EQ(conn().outstanding().function, 0);
        EXPECT_FALSE(conn().groupReading());
        EXPECT_FALSE(conn().groupWriting());
    }

    // A write refused: nothing went out, the status is red and says why,
    // naming each of the pieces, and the debug log has the message too.
    void expectRefused(const std::vector<QString>& pieces) {
        EXPECT_TRUE(nothingSent());
        EXPECT_EQ(front->statusColour(), StatusColour::Red);
        const QString status = front->statusText();
        for (const QString& piece : pieces)
            EXPECT_TRUE(status.contains(piece))
                << "status \"" << status.toStdString() << "\" lacks \"" << piece.toStdString() << "\"";
        EXPECT_NE(debugText().find(status.toLocal8Bit().toStdString()), std::string::npos) << debugText();
        expectQuiet();
    }

    // A status that no refusal shows, so that the next one is seen.
    void clearStatus() { front->setStatus(QStringLiteral("-"), StatusColour::White); }
};
