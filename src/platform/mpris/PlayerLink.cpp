/*
 * Finds which MPRIS player on the session bus is playing, in two asynchronous steps. Poll asks the
 * bus for every name, and NamesListed keeps the player names, sorts them and sends each player a
 * GetAll at once. Each PlayerAnswered fills its own slot of m_answers by index and counts
 * m_waiting down; the last one calls Finish. Finish picks the result, clears the round and emits
 * polled. PositionMilliseconds then asks the chosen player with a blocking call.
 */
#include "PlayerLink.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <algorithm>

namespace zefrin {

namespace {

const QString BusService = QStringLiteral("org.freedesktop.DBus");
const QString BusPath = QStringLiteral("/org/freedesktop/DBus");
const QString PropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString PlayerPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString PlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

// A dictionary inside a variant arrives still marshalled.
QVariantMap ToMap(const QVariant& value)
{
    // GetAll's a{sv} reply and the Metadata dictionary come as a QDBusArgument and need
    // qdbus_cast; a value already demarshalled falls through to toMap.
    if (value.canConvert<QDBusArgument>())
        return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
    return value.toMap();
}

// Property values come wrapped in a QDBusVariant; any other value is returned as it is.
QVariant Unwrapped(const QVariant& value)
{
    if (value.canConvert<QDBusVariant>())
        return value.value<QDBusVariant>().variant();
    return value;
}

// Only integer types pass, so a position sent as a double or a string is refused rather than
// converted.
bool IsInteger(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

} // namespace

const QString PlayerLink::NamePrefix = QStringLiteral("org.mpris.MediaPlayer2.");

PlayerLink::PlayerLink(QObject* parent)
    : PlayerLink(QDBusConnection::sessionBus(), parent)
{
}

PlayerLink::PlayerLink(const QDBusConnection& bus, QObject* parent)
    : QObject(parent)
    , m_bus(bus)
{
}

void PlayerLink::Poll()
{
    if (m_polling)
        return;
    m_polling = true;
    const QDBusMessage listNames = QDBusMessage::createMethodCall(BusService, BusPath, BusService,
                                                                  QStringLiteral("ListNames"));
    // Without a bus the call fails at once; the watcher still reports it from the event loop.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(listNames, AnswerTimeout), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* finished) { NamesListed(finished); });
}

void PlayerLink::NamesListed(QDBusPendingCallWatcher* watcher)
{
    // deleteLater rather than delete: the watcher is still emitting finished while this runs.
    watcher->deleteLater();
    const QDBusMessage reply = watcher->reply();
    QStringList names;
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
        names = reply.arguments().constFirst().toStringList();
    // A failed ListNames leaves the list empty, so Finish runs with no answers and clears the
    // previous result.
    names.removeIf([](const QString& name) { return !name.startsWith(NamePrefix); });
    // The sorted order decides the choice in Finish when several players are playing.
    names.sort();

    m_answers.clear();
    for (const QString& name : names)
        m_answers.push_back(Answer{name, {}, {}});
    // Each watcher reports finished once, on a reply, an error or a timeout, so the count always
    // reaches zero.
    m_waiting = m_answers.size();
    if (m_waiting == 0) {
        Finish();
        return;
    }
    // All players are asked at once: a player that hangs delays the result by AnswerTimeout
    // at most, however many there are.
    for (size_t index = 0; index < m_answers.size(); ++index) {
        QDBusMessage getAll = QDBusMessage::createMethodCall(
            m_answers[index].Name, PlayerPath, PropertiesInterface, QStringLiteral("GetAll"));
        // GetAll takes one argument: the interface whose properties are wanted.
        getAll << PlayerInterface;
        auto* call = new QDBusPendingCallWatcher(m_bus.asyncCall(getAll, AnswerTimeout), this);
        connect(
            call, &QDBusPendingCallWatcher::finished, this,
            [this, index](QDBusPendingCallWatcher* finished) { PlayerAnswered(index, finished); });
    }
}

void PlayerLink::PlayerAnswered(size_t index, QDBusPendingCallWatcher* watcher)
{
    watcher->deleteLater();
    const QDBusMessage reply = watcher->reply();
    // An error or a timeout leaves Status empty, so that player can never be chosen.
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
        const QVariantMap properties = ToMap(reply.arguments().constFirst());
        Answer& answer = m_answers[index];
        answer.Status = Unwrapped(properties.value(QStringLiteral("PlaybackStatus"))).toString();
        const QVariantMap metadata = ToMap(Unwrapped(properties.value(QStringLiteral("Metadata"))));
        const QVariant url = Unwrapped(metadata.value(QStringLiteral("xesam:url")));
        // A xesam:url of any other type leaves TrackUrl empty.
        if (url.typeId() == QMetaType::QString)
            answer.TrackUrl = url.toString();
    }
    if (--m_waiting == 0)
        Finish();
}

void PlayerLink::Finish()
{
    auto withStatus = [this](const QString& status) {
        return std::find_if(m_answers.begin(), m_answers.end(),
                            [&](const Answer& answer) { return answer.Status == status; });
    };
    auto chosen = withStatus(QStringLiteral("Playing"));
    if (chosen == m_answers.end())
        chosen = withStatus(QStringLiteral("Paused"));
    // Both fields are cleared first, so a poll that finds no playing or paused player makes
    // Playing() false.
    m_player.clear();
    m_trackUrl.clear();
    if (chosen != m_answers.end()) {
        m_player = chosen->Name;
        m_trackUrl = chosen->TrackUrl;
    }
    m_answers.clear();
    // The round is over before polled is emitted, so a slot connected to it may call Poll again.
    m_polling = false;
    emit polled();
}

std::optional<int64_t> PlayerLink::PositionMilliseconds()
{
    if (m_player.isEmpty())
        return std::nullopt;
    QDBusMessage get = QDBusMessage::createMethodCall(m_player, PlayerPath, PropertiesInterface,
                                                      QStringLiteral("Get"));
    get << PlayerInterface << QStringLiteral("Position");
    // A short wait without an event loop: nothing else runs in the window meanwhile.
    const QDBusMessage reply = m_bus.call(get, QDBus::Block, AnswerTimeout);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    const QVariant position = Unwrapped(reply.arguments().constFirst());
    if (!IsInteger(position))
        return std::nullopt;
    // MPRIS gives microseconds as a signed 64-bit number.
    bool valid = false;
    const qlonglong microseconds = position.toLongLong(&valid);
    if (!valid || microseconds < 0)
        return std::nullopt;
    // Integer division truncates: 1234567 microseconds give 1234 milliseconds.
    return microseconds / 1000;
}

} // namespace zefrin
