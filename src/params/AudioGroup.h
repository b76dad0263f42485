// The audio and ring settings of a unit: register 33 (loudspeaker, signal,
// beep, microphone and speaker level, automatic gain) and register 39 (ring
// type and group ring), read and written by their own commands (function ids
// 7 and 39). The values live in the unit model; the window's view of the
// group is app/AudioView.
#pragma once

#include "connection/AnswerLine.h"

#include <QObject>

#include <functional>
#include <utility>

class CConnection;
class IUnitContext;
enum class AnswerEnd;

class CAudioGroup : public QObject {
    Q_OBJECT
public:
    CAudioGroup(IUnitContext& context, CConnection& connection, QObject* parent);

    // Decoders (function ids 7 and 39): the values go into the model.
    AnswerEnd audioAnswer(const conn::AnswerLine& line);
    AnswerEnd ringAnswer(const conn::AnswerLine& line);

    // Read and write the two registers.
    void audioRead();
    void audioWrite();
    void ringRead();
    void ringWrite();

    // What the window offers beyond the values, which the commands depend on:
    // whether the speaker level can be set (the write sends the level nibble
    // only then), and how many ring types the list holds (an answer's or the
    // model's index beyond them is no ring type). Without a view, the level
    // the unit reported last and the codec's ring types count.
    struct Offer {
        std::function<bool()> levelOffered;
        std::function<int()> ringTypeCount;
    };
    void setOffer(Offer offer) { m_offer = std::move(offer); }

    // The read and write buttons' names (the groups' marks).
    static constexpr const char* kAudioReadButton = "ButtonLsVol_R";
    static constexpr const char* kAudioWriteButton = "ButtonLsVol_W";
    static constexpr const char* kRingReadButton = "ButtonGroupRing_R";
    static constexpr const char* kRingWriteButton = "ButtonGroupRing_W";

signals:
    // The unit answered whether it has a speaker level setting (before the
    // level itself goes into the model).
    void levelSettingRead(bool present);
    // The unit answered with its ring settings (true, before the values go
    // into the model) or refused them: it has none (false).
    void ringSettingsRead(bool present);

private:
    bool levelOffered() const;
    int ringTypeCount() const;

    IUnitContext& m_context;
    CConnection& m_connection;
    Offer m_offer;
    // The last audio answer showed a speaker level (the offer without a view).
    bool m_levelRead = false;
};
