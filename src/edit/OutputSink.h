// Where the writer's bytes go: the caller's memory buffer, never past its end, or a file
// through fixed buffers so that a file of small frames costs few system calls. Runs of
// untouched frames that lie back to back in the source are passed on as one piece.
//
// A file is written by a thread of the sink's own while the caller goes on producing (and
// computing CRCs): at most two pieces wait for it, so the caller is never further ahead than
// a synchronous writer would be after its next write. A failure of the thread is raised by the
// caller's next call that hands over a piece, or by Flush; nothing is written after it. An
// output that fits the buffer is written at Flush, without a thread.
#pragma once

#include "core/MessageTexts.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace zefrin {

class OutputSink
{
  public:
    // Memory output: at most `capacity` bytes at `memory`; an output that would not fit is
    // refused with OutputBufferTooSmall instead of overrunning.
    OutputSink(uint8_t* memory, size_t capacity, const MessageTexts& texts);
    // File output to the open descriptor `handle` (not owned). Failures raise
    // CantWriteDestinationFile, or FileChanged when the source ends early.
    OutputSink(int handle, const MessageTexts& texts);
    // Stops the thread; pieces still waiting are dropped (the output is abandoned then).
    ~OutputSink();
    OutputSink(const OutputSink&) = delete;
    OutputSink& operator=(const OutputSink&) = delete;

    // Output bytes that stay as they are. Pieces that continue the previous one in the
    // source are joined and written later, in one go.
    void Put(const uint8_t* bytes, size_t count);
    // Room for `count` bytes that the caller fills and alters in place (a frame whose gain
    // changes); valid until the next call.
    uint8_t* Reserve(size_t count);
    // Everything pending goes out.
    void Flush();
    // After Flush: `count` bytes at `at` of the output (counted from its first byte) are
    // written again with `bytes`.
    void Overwrite(int64_t at, const uint8_t* bytes, size_t count);

    // The file behind the mapped source at `view` (not owned): long runs of it are then
    // copied by the kernel from file to file, without passing through this process.
    void SetSourceFile(int handle, const uint8_t* view);

    int64_t Count() const { return m_count; }

    // The LAME tag's music CRC of the output from StartCrc to StopCrc (each called at most
    // once, at the output's position then), taken in order as the bytes leave the sink: in large
    // pieces, while the thread writes the ones before. Crc() is complete after Flush.
    void StartCrc() { m_crcFrom = m_count; }
    void StopCrc() { m_crcTo = m_count; }
    uint16_t Crc() const { return m_crc; }

  private:
    // One piece for the thread: bytes of the source, or the filled part of a buffer.
    struct Piece
    {
        const uint8_t* Bytes;
        size_t Count;
        int Buffer; // index into m_buffers, or -1 for bytes of the source
    };

    void FlushRun();
    void FlushBuffer();
    void Send(Piece piece);
    void Drain();
    void WritePiece(const Piece& piece);
    void WriteOut(const uint8_t* bytes, size_t count);
    bool CopyFromSource(const uint8_t* bytes, size_t count);
    void CheckRoom(size_t count) const;
    void AddToCrc(const uint8_t* bytes, size_t count);
    void Work();

    const MessageTexts& m_texts;
    uint8_t* m_memory = nullptr;
    size_t m_capacity = 0;
    int m_handle = -1;
    int m_sourceHandle = -1;
    const uint8_t* m_sourceView = nullptr;
    // The buffer being filled is m_buffers[m_filling]; the others are free or being written,
    // and made only when an output needs them.
    std::unique_ptr<uint8_t[]> m_buffers[3];
    int m_filling = 0;
    size_t m_buffered = 0;
    const uint8_t* m_run = nullptr; // pending bytes of the source, not yet copied
    size_t m_runLength = 0;
    int64_t m_count = 0;  // bytes output so far, pending ones included
    int64_t m_passed = 0; // bytes that have left the sink, in order
    int64_t m_crcFrom = INT64_MAX;
    int64_t m_crcTo = INT64_MAX;
    uint16_t m_crc = 0;

    // Shared with the thread, guarded by m_mutex.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Piece> m_pieces; // waiting or being written (the front one)
    bool m_freeBuffer[3] = {false, true, true};
    std::exception_ptr m_failure;
    bool m_quit = false;
    std::thread m_thread; // started with the first piece not sent by Flush
    bool m_flushing = false;
};

} // namespace zefrin
