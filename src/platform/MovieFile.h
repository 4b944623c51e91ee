// Movie files: a demultiplexer and decoders that turn a file into pictures
// (32-bit 0x00RRGGBB words) and sound (float stereo at 44.1 kHz) with their
// times, and an audio output for the sound. A movie file is outside input: it
// is opened only as a local file, only when it is a regular file named by a
// path with a folder, and only in the container formats a game's movie can
// come in; it can never lead the demultiplexer to other files or protocols.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum class MovieFailure {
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

struct MovieUnit {
    enum Kind { Picture, Sound, End } kind = End;
    int64_t timeMs = 0;      // when it is due, from the movie's start, 0..kMaxMovieTimeMs
    int64_t durationMs = 0;  // a picture's time on screen (0 when not known), a sound's length
    // Picture: width * height words, rows top-down.
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    // Sound: interleaved stereo frames.
    std::vector<float> samples;
};

class MovieFile {
  public:
    MovieFile();
    ~MovieFile();
    MovieFile(const MovieFile&) = delete;
    MovieFile& operator=(const MovieFile&) = delete;

    MovieFailure Open(const std::string& path);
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
    MovieUnit Next(MovieFailure& failure);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A sound output for a movie on the audio device. Without a device it takes
// the sound and drops it.
class MovieAudioOut {
  public:
    MovieAudioOut();
    ~MovieAudioOut();
    MovieAudioOut(const MovieAudioOut&) = delete;
    MovieAudioOut& operator=(const MovieAudioOut&) = delete;

    // False (and a silent output) when no device could be opened.
    bool Open();
    bool IsOpen() const { return device_ != 0; }
    void Queue(const std::vector<float>& stereo);
    void Pause(bool paused);
    void Close();

  private:
    uint32_t device_ = 0;
    bool audioInitialised_ = false;
};
