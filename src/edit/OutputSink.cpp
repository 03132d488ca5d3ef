/*
 * Collects the writer's bytes either in the caller's memory or for a file descriptor. For a file,
 * Put defers bytes that follow one another in memory as one run, Reserve hands out room in the
 * buffer being filled, and FlushRun and FlushBuffer turn both into pieces that Send queues for a
 * worker thread, started with the first queued piece. The worker writes each piece by kernel copy
 * from the source file or by write, then frees its buffer. The CRC is taken on the caller's side
 * as each piece is sent, in output order. Flush must precede Overwrite and the final reading of
 * Crc.
 */
#include "OutputSink.h"

#include "core/Crc16.h"
#include "core/Errors.h"
#include "core/SourceFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace zefrin {

namespace {

// One buffer's size; Reserve can never hand out more than this in one call.
constexpr size_t BufferSize = size_t(1) << 20;
// A pending run is written once it reaches this size, so that progress keeps moving.
constexpr size_t MaxRun = size_t(4) << 20;

} // namespace

OutputSink::OutputSink(uint8_t* memory, size_t capacity, const MessageTexts& texts)
    : m_texts(texts)
    , m_memory(memory)
    , m_capacity(capacity)
{
}

OutputSink::OutputSink(int handle, const MessageTexts& texts)
    : m_texts(texts)
    , m_handle(handle)
{
    // Only the first buffer is made here; FlushBuffer makes the others when it first switches to
    // them.
    m_buffers[0].reset(new uint8_t[BufferSize]);
}

OutputSink::~OutputSink()
{
    {
        const std::lock_guard lock(m_mutex);
        // Set under the lock, so Work returns on its next wake even while pieces still wait.
        m_quit = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void OutputSink::CheckRoom(size_t count) const
{
    // Written as a subtraction: in memory mode every counted byte passed this check, so m_count
    // never exceeds the capacity and it cannot wrap.
    if (m_memory != nullptr && count > m_capacity - size_t(m_count))
        throw Error(FormatText(m_texts.OutputBufferTooSmall, {std::to_string(m_capacity)}));
}

void OutputSink::Put(const uint8_t* bytes, size_t count)
{
    if (count == 0)
        return;
    CheckRoom(count);
    if (m_memory != nullptr) {
        std::memcpy(m_memory + m_count, bytes, count);
        m_count += int64_t(count);
        return;
    }
    // A piece joins the run only when its bytes start at the address where the run ends, as the
    // next frame of the mapped source does; the run's bytes must stay in place until FlushRun
    // copies or sends them.
    if (m_run != nullptr && m_run + m_runLength == bytes && m_runLength < MaxRun) {
        m_runLength += count;
    } else {
        FlushRun();
        m_run = bytes;
        m_runLength = count;
    }
    m_count += int64_t(count);
}

uint8_t* OutputSink::Reserve(size_t count)
{
    CheckRoom(count);
    if (m_memory != nullptr) {
        uint8_t* at = m_memory + m_count;
        m_count += int64_t(count);
        return at;
    }
    // The run goes first, so its bytes precede the reserved ones in the output.
    FlushRun();
    // Reserved room never spans two buffers: when it does not fit, the filled buffer is sent and a
    // free one taken.
    if (count > BufferSize - m_buffered)
        FlushBuffer();
    ZEFRIN_ASSERT("UnitMain", count <= BufferSize);
    uint8_t* at = m_buffers[m_filling].get() + m_buffered;
    m_buffered += count;
    m_count += int64_t(count);
    return at;
}

void OutputSink::FlushRun()
{
    if (m_run == nullptr)
        return;
    const uint8_t* run = m_run;
    const size_t length = m_runLength;
    m_run = nullptr;
    m_runLength = 0;
    // A run that fits is copied into the buffer, so many small frames leave in one write.
    if (length <= BufferSize - m_buffered) {
        std::memcpy(m_buffers[m_filling].get() + m_buffered, run, length);
        m_buffered += length;
        return;
    }
    FlushBuffer();
    // After the buffer is sent, a run under half a buffer starts the fresh one; a longer one, say
    // 600 KiB, is sent as a source piece and written from the mapping.
    if (length < BufferSize / 2) {
        std::memcpy(m_buffers[m_filling].get(), run, length);
        m_buffered = length;
        return;
    }
    Send({run, length, -1}); // straight from the source
}

void OutputSink::FlushBuffer()
{
    if (m_buffered == 0)
        return;
    Send({m_buffers[m_filling].get(), m_buffered, m_filling});
    m_buffered = 0;
    std::unique_lock lock(m_mutex);
    // Waits for any free buffer; the one just sent was marked busy in Send.
    m_changed.wait(lock, [this] {
        return m_failure || std::find(std::begin(m_freeBuffer), std::end(m_freeBuffer), true) !=
                                std::end(m_freeBuffer);
    });
    if (m_failure)
        std::rethrow_exception(m_failure);
    m_filling = int(std::find(std::begin(m_freeBuffer), std::end(m_freeBuffer), true) -
                    std::begin(m_freeBuffer));
    m_freeBuffer[m_filling] = false;
    lock.unlock();
    if (!m_buffers[m_filling])
        m_buffers[m_filling].reset(new uint8_t[BufferSize]);
}

void OutputSink::Flush()
{
    if (m_memory != nullptr) {
        // In memory mode the CRC is taken only here, over all bytes since the last pass, in one
        // step.
        AddToCrc(m_memory + m_passed, size_t(m_count - m_passed));
        return;
    }
    // While flushing, Send writes pieces at once for an output that never started the thread, so a
    // small file needs no thread.
    m_flushing = true;
    FlushRun();
    FlushBuffer();
    m_flushing = false;
    Drain();
}

// Hands a piece to the thread, once fewer than two wait. The last pieces of an output that
// never needed the thread are written at once.
void OutputSink::Send(Piece piece)
{
    if (m_flushing && !m_thread.joinable()) {
        AddToCrc(piece.Bytes, piece.Count);
        WritePiece(piece);
        return;
    }
    {
        std::unique_lock lock(m_mutex);
        // At most two pieces wait; a failure already recorded is raised before anything more is
        // queued.
        m_changed.wait(lock, [this] { return m_failure || m_pieces.size() < 2; });
        if (m_failure)
            std::rethrow_exception(m_failure);
        // Marked busy under the lock; Work marks the buffer free after writing it.
        if (piece.Buffer >= 0)
            m_freeBuffer[piece.Buffer] = false;
        m_pieces.push_back(piece);
    }
    if (!m_thread.joinable())
        m_thread = std::thread([this] { Work(); });
    m_changed.notify_all();
    // While the thread writes the piece: its bytes stay as they are until this returns (a
    // buffer is filled again only by a later FlushBuffer).
    AddToCrc(piece.Bytes, piece.Count);
}

// `count` bytes leave the sink, the next in output order.
void OutputSink::AddToCrc(const uint8_t* bytes, size_t count)
{
    // Clamps the piece to the window from StartCrc to StopCrc; both start at INT64_MAX, so nothing
    // counts before StartCrc. Example: m_passed 1000, count 500, window from 1200 takes piece
    // bytes 200 to 500.
    const int64_t from = std::max(m_passed, m_crcFrom);
    const int64_t to = std::min(m_passed + int64_t(count), m_crcTo);
    if (from < to)
        m_crc = LameCrc16(bytes + (from - m_passed), size_t(to - from), m_crc);
    m_passed += int64_t(count);
}

// Waits until every piece was written; raises the thread's failure.
void OutputSink::Drain()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_failure || m_pieces.empty(); });
    if (m_failure)
        std::rethrow_exception(m_failure);
}

void OutputSink::Work()
{
    for (;;) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_quit || !m_pieces.empty(); });
        if (m_quit)
            return;
        const Piece piece = m_pieces.front();
        // After a failure, later pieces are popped unwritten, so their buffers come free and a
        // waiting caller wakes to raise it.
        const bool failed = static_cast<bool>(m_failure);
        lock.unlock();
        std::exception_ptr failure;
        if (!failed) {
            try {
                WritePiece(piece);
            } catch (...) {
                failure = std::current_exception();
            }
        }
        lock.lock();
        if (failure)
            m_failure = failure;
        if (piece.Buffer >= 0)
            m_freeBuffer[piece.Buffer] = true;
        // The front piece stays queued while it is written, so Drain also waits for it.
        m_pieces.pop_front();
        lock.unlock();
        m_changed.notify_all();
    }
}

void OutputSink::WritePiece(const Piece& piece)
{
    // Buffer pieces always go through write; source pieces try the kernel copy first.
    if (piece.Buffer >= 0 || !CopyFromSource(piece.Bytes, piece.Count))
        WriteOut(piece.Bytes, piece.Count);
}

void OutputSink::Overwrite(int64_t at, const uint8_t* bytes, size_t count)
{
    ZEFRIN_ASSERT("UnitMain", at >= 0 && uint64_t(at) + count <= uint64_t(m_count));
    if (m_memory != nullptr) {
        std::memcpy(m_memory + at, bytes, count);
        return;
    }
    // Overwrite needs everything flushed; Drain waits for the queue, and pwrite leaves the
    // descriptor's position as it is.
    ZEFRIN_ASSERT("UnitMain", m_runLength == 0 && m_buffered == 0);
    Drain();
    while (count > 0) {
        const ssize_t n = pwrite(m_handle, bytes, count, off_t(at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            RaiseWithSystemError(m_texts.CantWriteDestinationFile, n < 0 ? errno : ENOSPC);
        bytes += n;
        at += n;
        count -= size_t(n);
    }
}

void OutputSink::SetSourceFile(int handle, const uint8_t* view)
{
    m_sourceHandle = handle;
    m_sourceView = view;
}

// False when the kernel cannot copy between these files; nothing has been written then.
bool OutputSink::CopyFromSource(const uint8_t* bytes, size_t count)
{
    if (m_sourceHandle < 0)
        return false;
    // The offset in the source file is the byte's distance from the start of the mapping.
    loff_t from = loff_t(bytes - m_sourceView);
    bool first = true;
    while (count > 0) {
        // A null output offset makes the copy use and advance the descriptor's position, keeping
        // it in order with write.
        const ssize_t n = copy_file_range(m_sourceHandle, &from, m_handle, nullptr, count, 0);
        if (n < 0 && errno == EINTR)
            continue;
        // Only a refusal on the first call falls back; clearing m_sourceHandle sends every later
        // source piece to write directly.
        if (n < 0 && first &&
            (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
             errno == EBADF)) {
            m_sourceHandle = -1;
            return false;
        }
        // The source ends early: another program shortened it since it was opened.
        if (n == 0)
            throw Error(m_texts.FileChanged);
        if (n < 0)
            RaiseWithSystemError(m_texts.CantWriteDestinationFile);
        first = false;
        bytes += n;
        count -= size_t(n);
    }
    return true;
}

void OutputSink::WriteOut(const uint8_t* bytes, size_t count)
{
    while (count > 0) {
        const ssize_t n = write(m_handle, bytes, count);
        if (n < 0 && errno == EINTR)
            continue;
        // Bytes of the mapped source that the system cannot read lie past its end now.
        if (n < 0 && errno == EFAULT)
            throw Error(m_texts.FileChanged);
        if (n <= 0)
            RaiseWithSystemError(m_texts.CantWriteDestinationFile, n < 0 ? errno : ENOSPC);
        bytes += n;
        count -= size_t(n);
    }
}

} // namespace zefrin
