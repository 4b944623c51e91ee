/*
 * Opens a movie file with the FFmpeg libraries, turns it into timed pictures and stereo sound, and
 * feeds such sound to the platform's audio device. Open picks at most one video and one audio
 * stream; Next then drives a loop that drains both decoders, reads one packet, sends it to its
 * decoder and tries again. Receive hands each decoded frame to MakePicture or MakeSound, which
 * convert it through a cached scaler or resampler and stamp it. The audio output is separate:
 * Queue appends samples and the device's callback takes them in Pull, with a mutex guarding what
 * they share.
 */
#include "platform/MovieFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>

namespace {

// The containers a game's movie comes in; anything else the probe finds
// (playlists, concatenation lists, image sequences, devices) is refused.
constexpr const char* kMovieFormats =
    "avi,mpeg,mpegts,mpegvideo,asf,mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,ogg,mjpeg";

// A bare name such as "a.avi" fails, while "./a.avi" passes. stat follows symbolic links, so a
// link is judged by its target; folders, pipes and devices fail.
bool IsRegularFileWithFolder(const std::string& path) {
    if (path.find('/') == std::string::npos) return false;
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Rounds to the nearest millisecond: 90000 ticks of 1/90000 s give 1000. The 64-bit rescale avoids
// an overflow in the multiplication.
int64_t ToMs(int64_t ts, AVRational tb) {
    return av_rescale_q(ts, tb, AVRational{1, 1000});
}

}  // namespace

// Owns all the library objects of one open file. Open builds it completely before storing it in
// FImpl, so the other methods see either no movie or a usable one.
struct TMovieFile::TImpl {
    AVFormatContext* Fmt = nullptr;
    AVCodecContext* Video = nullptr;
    AVCodecContext* Audio = nullptr;
    // -1 means no such stream. Packets have indices from 0 up, so they can never match it.
    int VideoIndex = -1, AudioIndex = -1;
    AVPacket* Packet = nullptr;
    AVFrame* Frame = nullptr;
    SwsContext* Sws = nullptr;
    // The scaler writes whole blocks and may run past the end of a row or of
    // the last row: it draws into this padded, aligned buffer, and only the
    // picture itself is copied out.
    std::vector<uint8_t> Scaled;
    // The resampler is built for one input layout, format and rate, which the next two lines
    // remember. MakeSound compares each frame with them and rebuilds on a difference.
    SwrContext* Swr = nullptr;
    AVChannelLayout SwrLayout{};
    int SwrFormat = -1, SwrRate = 0;
    int OutWidth = 0, OutHeight = 0;
    // The container's own start time, subtracted from every stamp so that the movie begins at 0.
    int64_t StartMs = 0;
    // Stays at 40 when the stream gives no usable average rate.
    int64_t FrameMs = 40;
    int64_t LastPictureMs = -1;
    int64_t SoundMs = 0;  // where the next sound without a time goes
    bool EndOfFile = false;
    bool VideoFlushed = false, AudioFlushed = false;
    // These start true so that a stream without a decoder counts as finished; Open clears the flag
    // of each stream it can decode.
    bool VideoDone = true, AudioDone = true;

    // The free functions accept null, so this also cleans up a half-built object when Open returns
    // early. The decoders go before the container they were set up from.
    ~TImpl() {
        sws_freeContext(Sws);
        swr_free(&Swr);
        av_channel_layout_uninit(&SwrLayout);
        av_frame_free(&Frame);
        av_packet_free(&Packet);
        avcodec_free_context(&Video);
        avcodec_free_context(&Audio);
        avformat_close_input(&Fmt);
    }

    // The caller owns the returned context. Null covers an unknown codec, a failed allocation and
    // a decoder that will not open, and leaves nothing behind to free.
    AVCodecContext* OpenDecoder(int index) {
        AVStream* st = Fmt->streams[index];
        const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
        if (codec == nullptr) return nullptr;
        AVCodecContext* ctx = avcodec_alloc_context3(codec);
        if (ctx == nullptr) return nullptr;
        ctx->thread_count = 1;
        if (avcodec_parameters_to_context(ctx, st->codecpar) < 0 ||
            avcodec_open2(ctx, codec, nullptr) < 0) {
            avcodec_free_context(&ctx);
            return nullptr;
        }
        return ctx;
    }

    // Gives the time from the movie's start, or -1 when the frame has none and the caller must
    // work one out. With StartMs at 1400, a stamp of 1440 ms gives 40, and one of 1300 gives 0
    // rather than a negative time that would look like a missing one.
    int64_t TimeOf(const AVFrame* f, int index) {
        const int64_t ts = f->best_effort_timestamp;
        if (ts == AV_NOPTS_VALUE) return -1;
        // A stamp too large to be put in milliseconds comes out as INT64_MIN.
        const int64_t ms = ToMs(ts, Fmt->streams[index]->time_base);
        if (ms == INT64_MIN) return -1;
        if (ms <= StartMs) return 0;
        return std::min(ms - StartMs, kMaxMovieTimeMs);
    }

    bool MakePicture(TMovieUnit& unit) {
        const int w = Frame->width, h = Frame->height;
        // Open checked the size the container declares, but a decoded frame carries its own and
        // may differ, so the limit is tested again before any buffer is sized from it.
        if (w <= 0 || h <= 0 || w > kMaxMoviePicture || h > kMaxMoviePicture) return false;
        const int dw = OutWidth > 0 ? OutWidth : w;
        const int dh = OutHeight > 0 ? OutHeight : h;
        // Keeps the context while sizes and format stay the same, and otherwise frees it and makes
        // another. The result must therefore replace Sws, or the member could point to freed
        // memory.
        Sws = sws_getCachedContext(Sws, w, h, static_cast<AVPixelFormat>(Frame->format), dw, dh,
                                   AV_PIX_FMT_0RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (Sws == nullptr) return false;
        constexpr size_t kAlign = 64;
        const size_t rowBytes = size_t(dw) * 4;
        // Rounds the row up to a multiple of 64: a width of 100 needs 400 bytes and gets a pitch
        // of 448.
        const size_t pitchBytes = (rowBytes + kAlign - 1) / kAlign * kAlign;
        // Two spare rows take writes past the last row, and the extra 64 bytes leave room for
        // moving the base up to an aligned address.
        Scaled.assign(pitchBytes * (size_t(dh) + 2) + kAlign, 0);
        uint8_t* base = Scaled.data();
        // An address 16 past a boundary moves on by 48. The outer remainder turns the 64 of an
        // already aligned address into 0.
        base += (kAlign - reinterpret_cast<uintptr_t>(base) % kAlign) % kAlign;
        uint8_t* dst[4] = {base, nullptr, nullptr, nullptr};
        int pitch[4] = {static_cast<int>(pitchBytes), 0, 0, 0};
        if (sws_scale(Sws, Frame->data, Frame->linesize, 0, h, dst, pitch) <= 0) return false;
        unit.Pixels.resize(size_t(dw) * size_t(dh));
        // Row by row, because the scaled rows are padded to the pitch while the unit's rows lie
        // directly one after another.
        for (int y = 0; y < dh; ++y) {
            std::memcpy(unit.Pixels.data() + size_t(y) * size_t(dw), base + size_t(y) * pitchBytes,
                        rowBytes);
        }
        unit.Kind = TMovieUnit::TKind::Picture;
        unit.Width = dw;
        unit.Height = dh;
        int64_t t = TimeOf(Frame, VideoIndex);
        // Without a stamp the picture follows the previous one: after 80 with a frame time of 40
        // it is due at 120. The very first is due at 0.
        if (t < 0) t = LastPictureMs < 0 ? 0 : LastPictureMs + FrameMs;
        unit.TimeMs = t;
        unit.DurationMs = FrameMs;
        LastPictureMs = t;
        return true;
    }

    // Converts the frame to stereo float at kMovieAudioRate. False means this frame gives no unit,
    // and Receive goes on to the next one.
    bool MakeSound(TMovieUnit& unit) {
        if (Frame->nb_samples <= 0 || Frame->sample_rate <= 0 || Frame->sample_rate > 768000)
            return false;
        AVChannelLayout in{};
        // A layout that gives only a channel count is replaced by the library's default for that
        // count, since the resampler needs to know which channels it mixes down to stereo.
        if (Frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC ||
            Frame->ch_layout.nb_channels <= 0) {
            if (Frame->ch_layout.nb_channels <= 0) return false;
            av_channel_layout_default(&in, Frame->ch_layout.nb_channels);
        } else if (av_channel_layout_copy(&in, &Frame->ch_layout) < 0) {
            return false;
        }
        if (Swr == nullptr || av_channel_layout_compare(&in, &SwrLayout) != 0 ||
            SwrFormat != Frame->format || SwrRate != Frame->sample_rate) {
            // Also sets Swr to null, so if the rebuild fails the next frame tries again instead of
            // using a resampler made for other input.
            swr_free(&Swr);
            AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
            if (swr_alloc_set_opts2(&Swr, &stereo, AV_SAMPLE_FMT_FLT, kMovieAudioRate, &in,
                                    static_cast<AVSampleFormat>(Frame->format), Frame->sample_rate,
                                    0, nullptr) < 0 ||
                swr_init(Swr) < 0) {
                swr_free(&Swr);
                av_channel_layout_uninit(&in);
                return false;
            }
            av_channel_layout_uninit(&SwrLayout);
            // Hands the layout over to SwrLayout. Emptying `in` afterwards keeps the uninit below
            // from freeing a channel map that SwrLayout now owns.
            SwrLayout = in;
            in = AVChannelLayout{};
            SwrFormat = Frame->format;
            SwrRate = Frame->sample_rate;
        }
        av_channel_layout_uninit(&in);
        // An upper bound that includes samples the resampler still holds from earlier frames. The
        // buffer is made this large and cut to the real count after the conversion.
        const int room = swr_get_out_samples(Swr, Frame->nb_samples);
        if (room <= 0) return false;
        unit.Samples.assign(size_t(room) * 2, 0.0f);
        uint8_t* out = reinterpret_cast<uint8_t*>(unit.Samples.data());
        const int n = swr_convert(
            Swr, &out, room, const_cast<const uint8_t**>(Frame->extended_data), Frame->nb_samples);
        if (n <= 0) return false;
        unit.Samples.resize(size_t(n) * 2);
        unit.Kind = TMovieUnit::TKind::Sound;
        int64_t t = TimeOf(Frame, AudioIndex);
        if (t < 0) t = SoundMs;
        unit.TimeMs = t;
        // Whole milliseconds, rounded down: 1024 frames at 44100 Hz last 23. SoundMs moves on by
        // the same amount, for a following frame without a stamp.
        unit.DurationMs = int64_t(n) * 1000 / kMovieAudioRate;
        SoundMs = t + unit.DurationMs;
        return true;
    }

    // One decoded Frame of `ctx` into `unit`; false when it has none now.
    bool Receive(AVCodecContext* ctx, bool& done, TMovieUnit& unit, TMovieFailure& failure) {
        while (ctx != nullptr && !done) {
            const int r = avcodec_receive_frame(ctx, Frame);
            // The decoder needs more input. It is not done, so Next goes on to read another
            // packet.
            if (r == AVERROR(EAGAIN)) return false;
            if (r == AVERROR(ENOMEM)) {
                failure = TMovieFailure::OutOfMemory;
                done = true;
                return false;
            }
            if (r < 0) {
                // End of the flushed stream, or a decoder that gave up.
                done = true;
                return false;
            }
            // A frame that cannot be converted is dropped and the loop asks for the next, so one
            // bad frame does not end the stream.
            const bool ok = ctx == Video ? MakePicture(unit) : MakeSound(unit);
            av_frame_unref(Frame);
            if (ok) return true;
        }
        return false;
    }
};

// Both are defined here because unique_ptr needs the complete TImpl to destroy it, and the header
// only declares that type.
TMovieFile::TMovieFile() = default;
TMovieFile::~TMovieFile() = default;

// Closes the previous movie first and stores the new one only at the very end, so after a failure
// HasPicture and HasSound are false and Next returns End.
TMovieFailure TMovieFile::Open(const std::string& path) {
    FImpl.reset();
    // The media library reports every oddity of a movie file on stderr;
    // they are the game's affair, not the player's.
    av_log_set_level(AV_LOG_QUIET);
    if (!IsRegularFileWithFolder(path)) return TMovieFailure::NotFound;
    auto impl = std::make_unique<TImpl>();
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", kMovieFormats, 0);
    // The explicit prefix keeps a path with a colon in it from being read as a protocol name.
    const std::string url = "file:" + path;
    int r = avformat_open_input(&impl->Fmt, url.c_str(), nullptr, &options);
    // The open call leaves the options it did not use in the dictionary, so it is freed whether or
    // not the open succeeded.
    av_dict_free(&options);
    if (r < 0) {
        impl->Fmt = nullptr;
        if (r == AVERROR(ENOMEM)) return TMovieFailure::OutOfMemory;
        if (r == AVERROR(ENOENT)) return TMovieFailure::NotFound;
        return TMovieFailure::UnknownFormat;
    }
    r = avformat_find_stream_info(impl->Fmt, nullptr);
    if (r < 0)
        return r == AVERROR(ENOMEM) ? TMovieFailure::OutOfMemory : TMovieFailure::InvalidFormat;
    if (impl->Fmt->start_time != AV_NOPTS_VALUE)
        impl->StartMs = std::max<int64_t>(0, impl->Fmt->start_time / (AV_TIME_BASE / 1000));

    bool anyStream = false;
    // Everything is discarded first and only the streams that get a decoder are switched on again,
    // so the demultiplexer can skip the data of the others.
    for (unsigned i = 0; i < impl->Fmt->nb_streams; ++i)
        impl->Fmt->streams[i]->discard = AVDISCARD_ALL;
    const int v = av_find_best_stream(impl->Fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (v >= 0) {
        anyStream = true;
        const AVCodecParameters* par = impl->Fmt->streams[v]->codecpar;
        if (par->width > 0 && par->height > 0 && par->width <= kMaxMoviePicture &&
            par->height <= kMaxMoviePicture) {
            impl->Video = impl->OpenDecoder(v);
        }
        if (impl->Video) {
            impl->VideoIndex = v;
            impl->VideoDone = false;
            impl->Fmt->streams[v]->discard = AVDISCARD_DEFAULT;
            const AVRational rate = impl->Fmt->streams[v]->avg_frame_rate;
            if (rate.num > 0 && rate.den > 0) {
                // The rate turned upside down: 25/1 gives 40 ms, 30000/1001 gives 33. The clamp
                // keeps extreme rates within 1 ms to 1 s.
                impl->FrameMs = std::clamp<int64_t>(av_rescale(1000, rate.den, rate.num), 1, 1000);
            }
        }
    }
    const int a = av_find_best_stream(impl->Fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (a >= 0) {
        anyStream = true;
        impl->Audio = impl->OpenDecoder(a);
        if (impl->Audio) {
            impl->AudioIndex = a;
            impl->AudioDone = false;
            impl->Fmt->streams[a]->discard = AVDISCARD_DEFAULT;
        }
    }
    // One working decoder is enough to play. A video stream refused for its size counts as a
    // stream found, so alone it ends in NoDecoder.
    if (!impl->Video && !impl->Audio)
        return anyStream ? TMovieFailure::NoDecoder : TMovieFailure::CannotRender;
    impl->Packet = av_packet_alloc();
    impl->Frame = av_frame_alloc();
    if (!impl->Packet || !impl->Frame) return TMovieFailure::OutOfMemory;
    FImpl = std::move(impl);
    return TMovieFailure::None;
}

bool TMovieFile::HasPicture() const {
    return FImpl && FImpl->Video;
}

bool TMovieFile::HasSound() const {
    return FImpl && FImpl->Audio;
}

// The decoder's size, which SetPictureSize does not change.
int TMovieFile::Width() const {
    return HasPicture() ? FImpl->Video->width : 0;
}

int TMovieFile::Height() const {
    return HasPicture() ? FImpl->Video->height : 0;
}

// Has an effect only after a successful Open, and each Open starts again with the own size. One
// bad value drops both: 640 by 0 means the picture's own width and height. The scaler adapts at
// the next picture.
void TMovieFile::SetPictureSize(int width, int height) {
    if (!FImpl) return;
    const bool own =
        width <= 0 || height <= 0 || width > kMaxMoviePicture || height > kMaxMoviePicture;
    FImpl->OutWidth = own ? 0 : width;
    FImpl->OutHeight = own ? 0 : height;
}

// Each call returns one unit and keeps its place in FImpl. An End unit is simply a TMovieUnit that
// nothing has filled in.
TMovieUnit TMovieFile::Next(TMovieFailure& failure) {
    failure = TMovieFailure::None;
    TMovieUnit unit;
    if (!FImpl) return unit;
    TImpl& m = *FImpl;
    for (;;) {
        // Draining both decoders before reading on means each unfinished one is ready for input
        // when a packet is sent. It also brings out every frame when one packet holds several.
        if (m.Receive(m.Video, m.VideoDone, unit, failure)) return unit;
        if (m.Receive(m.Audio, m.AudioDone, unit, failure)) return unit;
        if (failure != TMovieFailure::None) return TMovieUnit{};
        if (m.VideoDone && m.AudioDone) return unit;
        if (m.EndOfFile) {
            // Everything read: the decoders give out what they still hold.
            if (m.Video && !m.VideoFlushed) {
                m.VideoFlushed = true;
                // A null packet starts draining: the decoder then gives out its delayed frames and
                // reports the end, which makes Receive set the done flag. The flushed flag makes
                // sure this is sent once.
                avcodec_send_packet(m.Video, nullptr);
                continue;
            }
            if (m.Audio && !m.AudioFlushed) {
                m.AudioFlushed = true;
                avcodec_send_packet(m.Audio, nullptr);
                continue;
            }
            // Reached when a flushed decoder still asks for input. Marking both done ends the loop
            // here and makes later calls return End at once.
            m.VideoDone = m.AudioDone = true;
            return unit;
        }
        const int r = av_read_frame(m.Fmt, m.Packet);
        if (r < 0) {
            // The end, or a read error: play what was read.
            m.EndOfFile = true;
            continue;
        }
        AVCodecContext* ctx = nullptr;
        // Packets for a decoder that has already given up are read and released without being
        // sent.
        if (m.Packet->stream_index == m.VideoIndex && !m.VideoDone) ctx = m.Video;
        if (m.Packet->stream_index == m.AudioIndex && !m.AudioDone) ctx = m.Audio;
        if (ctx != nullptr) {
            const int s = avcodec_send_packet(ctx, m.Packet);
            if (s == AVERROR(ENOMEM)) {
                av_packet_unref(m.Packet);
                failure = TMovieFailure::OutOfMemory;
                return TMovieUnit{};
            }
            // Any other refusal is a damaged Packet: it is skipped.
        }
        av_packet_unref(m.Packet);
    }
}

// ---- Sound output ---------------------------------------------------------------

TMovieAudioOut::TMovieAudioOut() = default;

// The callback holds `this`, so the device must be closed before the members go.
TMovieAudioOut::~TMovieAudioOut() {
    Close();
}

bool TMovieAudioOut::Open() {
    Close();
    FDevice = Platform().OpenAudio(
        TAudioFormat{kMovieAudioRate, 2}, [this](float* out, int32_t frames) { Pull(out, frames); },
        nullptr);
    if (FDevice == 0) return false;
    // Devices open paused, so without this the callback would never be called.
    Platform().PauseAudio(FDevice, false);
    return true;
}

void TMovieAudioOut::Queue(const std::vector<float>& stereo) {
    if (FDevice == 0 || stereo.empty()) return;
    std::lock_guard<std::mutex> lock(FMutex);
    // What was played is dropped from the front now and then, not at every
    // pull: the queue stays a plain run of samples.
    if (FRead > 0 && FRead >= FQueued.size() / 2) {
        FQueued.erase(FQueued.begin(), FQueued.begin() + static_cast<std::ptrdiff_t>(FRead));
        FRead = 0;
    }
    FQueued.insert(FQueued.end(), stereo.begin(), stereo.end());
}

// Runs as the device's callback and must fill the whole buffer. If 512 frames are asked for and
// 300 samples are left, it copies 300, writes 724 zeros and counts 150 frames.
void TMovieAudioOut::Pull(float* out, int32_t frames) {
    std::lock_guard<std::mutex> lock(FMutex);
    const size_t want = size_t(std::max(frames, 0)) * 2;
    // FRead never passes the end of the queue, because it grows only by what was there to copy;
    // the subtraction therefore cannot wrap.
    const size_t have = std::min(want, FQueued.size() - FRead);
    std::copy_n(FQueued.begin() + static_cast<std::ptrdiff_t>(FRead), have, out);
    std::fill(out + have, out + want, 0.0f);  // the sound ran dry: silence
    FRead += have;
    // Silence is not counted, so the count stands still while the queue is empty.
    FPulled += have / 2;
}

int64_t TMovieAudioOut::FramesPlayed() const {
    std::lock_guard<std::mutex> lock(FMutex);
    return static_cast<int64_t>(FPulled);
}

void TMovieAudioOut::Pause(bool paused) {
    if (FDevice != 0) Platform().PauseAudio(FDevice, paused);
}

void TMovieAudioOut::Close() {
    // Must happen before the lock is taken. CloseAudio waits for a running callback, and Pull
    // needs FMutex to finish, so holding it here could block both for ever.
    if (FDevice != 0) Platform().CloseAudio(FDevice);
    FDevice = 0;
    std::lock_guard<std::mutex> lock(FMutex);
    FQueued.clear();
    FRead = 0;
}
