// Movie files: a demultiplexer and decoders that turn a file into pictures
// (32-bit 0x00RRGGBB words) and sound (float stereo at 44.1 kHz) with their
// times, and an audio output for the sound on the platform's audio. A movie file is outside input:
// it is opened only as a local file, only when it is a regular file named by a path with a folder,
// and only in the container formats a game's movie can come in; it can never lead the demultiplexer
// to other files or protocols.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Platform.h"

enum class TMovieFailure {
    None,
    NotFound,       // no such regular file (a plain name is never opened)
    UnknownFormat,  // not a container format played here
    InvalidFormat,  // a known format that cannot be read
    NoDecoder,      // streams, but none that can be decoded
    CannotRender,   // neither pictures nor sound
    OutOfMemory,
};

// The largest picture decoded; a larger stream is not shown.
constexpr int kMaxMoviePicture = 4096;
constexpr int kMovieAudioRate = 44100;

// The latest time a picture or sound is due at (about 35 years): a file's
// stamps beyond it are taken as it, so that the player's clock arithmetic
// stays far from overflowing.
constexpr int64_t kMaxMovieTimeMs = int64_t(1) << 40;

struct TMovieUnit {
    enum class TKind { Picture, Sound, End };
    TKind Kind = TKind::End;
    int64_t TimeMs = 0;      // when it is due, from the movie's start, 0..kMaxMovieTimeMs
    int64_t DurationMs = 0;  // a picture's time on screen (0 when not known), a sound's length
    // Picture: Width * Height words, rows top-down.
    std::vector<uint32_t> Pixels;
    int Width = 0, Height = 0;
    // Sound: interleaved stereo frames.
    std::vector<float> Samples;
};

class TMovieFile {
  public:
    TMovieFile();
    ~TMovieFile();
    TMovieFile(const TMovieFile&) = delete;
    TMovieFile& operator=(const TMovieFile&) = delete;

    TMovieFailure Open(const std::string& path);
    bool HasPicture() const;
    bool HasSound() const;
    // The picture's own size (0 without pictures).
    int Width() const;
    int Height() const;

    // Pictures come out at this size (0 or less, or above kMaxMoviePicture:
    // their own size), scaled smoothly.
    void SetPictureSize(int width, int height);

    // The next picture or sound in the file's order, or End once the file
    // is through (or cannot be read further: what was read is played). A
    // damaged packet is skipped. Only OutOfMemory is reported through
    // `failure`.
    TMovieUnit Next(TMovieFailure& failure);

  private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};

// A sound output for a movie on the platform's audio output: queued sound
// is pulled by the device (headless: as the virtual clock moves), silence
// when the queue runs dry. Without a device it takes the sound and drops it.
class TMovieAudioOut {
  public:
    TMovieAudioOut();
    ~TMovieAudioOut();
    TMovieAudioOut(const TMovieAudioOut&) = delete;
    TMovieAudioOut& operator=(const TMovieAudioOut&) = delete;

    // False (and a silent output) when no device could be opened.
    bool Open();
    bool IsOpen() const { return FDevice != 0; }
    void Queue(const std::vector<float>& stereo);
    // The queued frames the device has taken so far.
    int64_t FramesPlayed() const;
    void Pause(bool paused);
    // Drops what was still queued.
    void Close();

  private:
    void Pull(float* out, int32_t frames);

    TAudioDeviceId FDevice = 0;
    mutable std::mutex FMutex;  // the queue, shared with the device's thread
    std::vector<float> FQueued;
    size_t FRead = 0;  // samples of FQueued already played
    size_t FPulled = 0;
};
