// The link to the user's media player: any MPRIS player on the session bus
// (org.mpris.MediaPlayer2.*). A poll asks, without waiting, which player is playing or paused
// and which track it holds; the window then reads that player's playback position on demand.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class QDBusPendingCallWatcher;

namespace zefrin {

class PlayerLink final : public QObject
{
    Q_OBJECT
  public:
    // The longest a player may take to answer, in milliseconds; one that takes longer counts
    // as absent.
    static constexpr int AnswerTimeout = 200;
    // The prefix of every MPRIS player's bus name.
    static const QString NamePrefix;

    // On the session bus.
    explicit PlayerLink(QObject* parent = nullptr);
    PlayerLink(const QDBusConnection& bus, QObject* parent);

    // Starts a poll and returns at once; polled() follows when every player has answered or
    // timed out. While a poll is still waiting for answers, another call does nothing.
    void Poll();
    bool Polling() const { return m_polling; }

    // The result of the last finished poll. The player chosen is the first one (by bus name)
    // that is playing, else the first one that is paused.
    bool Playing() const { return !m_player.isEmpty(); } // a player is playing or paused
    const QString& Player() const { return m_player; }   // its bus name, empty when none
    // Its track's xesam:url (a file:// URL for a local file); empty when it names none.
    const QString& TrackUrl() const { return m_trackUrl; }

    // The playback position of the player chosen at the last poll, in milliseconds, asked now
    // (waiting at most AnswerTimeout). None when no player was chosen, when it does not answer
    // any more (it quit since the poll), or when its position is missing or negative.
    std::optional<int64_t> PositionMilliseconds();

  signals:
    void polled();

  private:
    struct Answer
    {
        QString Name;
        QString Status; // PlaybackStatus: "Playing", "Paused" or "Stopped"; empty when silent
        QString TrackUrl;
    };

    void NamesListed(QDBusPendingCallWatcher* watcher);
    void PlayerAnswered(size_t index, QDBusPendingCallWatcher* watcher);
    void Finish();

    QDBusConnection m_bus;
    bool m_polling = false;
    std::vector<Answer> m_answers; // of the poll under way, in the order of the names
    size_t m_waiting = 0;          // players that have not answered yet
    QString m_player;
    QString m_trackUrl;
};

} // namespace zefrin
