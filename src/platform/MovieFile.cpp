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
#include <SDL.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/SoundLib.h"

namespace {

// The containers a game's movie comes in; anything else the probe finds
// (playlists, concatenation lists, image sequences, devices) is refused.
constexpr const char* kMovieFormats =
    "avi,mpeg,mpegts,mpegvideo,asf,mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,ogg,mjpeg";

bool IsRegularFileWithFolder(const std::string& path) {
    if (path.find('/') == std::string::npos) return false;
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int64_t ToMs(int64_t ts, AVRational tb) {
    return av_rescale_q(ts, tb, AVRational{1, 1000});
}

}  // namespace

struct MovieFile::Impl {
    AVFormatContext* fmt = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    int videoIndex = -1, audioIndex = -1;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    SwsContext* sws = nullptr;
    // The scaler writes whole blocks and may run past the end of a row or of
    // the last row: it draws into this padded, aligned buffer, and only the
    // picture itself is copied out.
    std::vector<uint8_t> scaled;
    SwrContext* swr = nullptr;
    AVChannelLayout swrLayout{};
    int swrFormat = -1, swrRate = 0;
    int outWidth = 0, outHeight = 0;
    int64_t startMs = 0;
    int64_t frameMs = 40;
    int64_t lastPictureMs = -1;
    int64_t soundMs = 0;  // where the next sound without a time goes
    bool endOfFile = false;
    bool videoFlushed = false, audioFlushed = false;
    bool videoDone = true, audioDone = true;

    ~Impl() {
        sws_freeContext(sws);
        swr_free(&swr);
        av_channel_layout_uninit(&swrLayout);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        avformat_close_input(&fmt);
    }

    AVCodecContext* OpenDecoder(int index) {
        AVStream* st = fmt->streams[index];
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

    int64_t TimeOf(const AVFrame* f, int index) {
        const int64_t ts = f->best_effort_timestamp;
        if (ts == AV_NOPTS_VALUE) return -1;
        // A stamp too large to be put in milliseconds comes out as INT64_MIN.
        const int64_t ms = ToMs(ts, fmt->streams[index]->time_base);
        if (ms == INT64_MIN) return -1;
        if (ms <= startMs) return 0;
        return std::min(ms - startMs, kMaxMovieTimeMs);
    }

    bool MakePicture(MovieUnit& unit) {
        const int w = frame->width, h = frame->height;
        if (w <= 0 || h <= 0 || w > kMaxMoviePicture || h > kMaxMoviePicture) return false;
        const int dw = outWidth > 0 ? outWidth : w;
        const int dh = outHeight > 0 ? outHeight : h;
        sws = sws_getCachedContext(sws, w, h, static_cast<AVPixelFormat>(frame->format), dw, dh,
                                   AV_PIX_FMT_0RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (sws == nullptr) return false;
        constexpr size_t kAlign = 64;
        const size_t rowBytes = size_t(dw) * 4;
        const size_t pitchBytes = (rowBytes + kAlign - 1) / kAlign * kAlign;
        scaled.assign(pitchBytes * (size_t(dh) + 2) + kAlign, 0);
        uint8_t* base = scaled.data();
        base += (kAlign - reinterpret_cast<uintptr_t>(base) % kAlign) % kAlign;
        uint8_t* dst[4] = {base, nullptr, nullptr, nullptr};
        int pitch[4] = {static_cast<int>(pitchBytes), 0, 0, 0};
        if (sws_scale(sws, frame->data, frame->linesize, 0, h, dst, pitch) <= 0) return false;
        unit.pixels.resize(size_t(dw) * size_t(dh));
        for (int y = 0; y < dh; ++y) {
            std::memcpy(unit.pixels.data() + size_t(y) * size_t(dw), base + size_t(y) * pitchBytes,
                        rowBytes);
        }
        unit.kind = MovieUnit::Picture;
        unit.width = dw;
        unit.height = dh;
        int64_t t = TimeOf(frame, videoIndex);
        if (t < 0) t = lastPictureMs < 0 ? 0 : lastPictureMs + frameMs;
        unit.timeMs = t;
        unit.durationMs = frameMs;
        lastPictureMs = t;
        return true;
    }

    bool MakeSound(MovieUnit& unit) {
        if (frame->nb_samples <= 0 || frame->sample_rate <= 0 || frame->sample_rate > 768000)
            return false;
        AVChannelLayout in{};
        if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC ||
            frame->ch_layout.nb_channels <= 0) {
            if (frame->ch_layout.nb_channels <= 0) return false;
            av_channel_layout_default(&in, frame->ch_layout.nb_channels);
        } else if (av_channel_layout_copy(&in, &frame->ch_layout) < 0) {
            return false;
        }
        if (swr == nullptr || av_channel_layout_compare(&in, &swrLayout) != 0 ||
            swrFormat != frame->format || swrRate != frame->sample_rate) {
            swr_free(&swr);
            AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
            if (swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_FLT, kMovieAudioRate, &in,
                                    static_cast<AVSampleFormat>(frame->format), frame->sample_rate,
                                    0, nullptr) < 0 ||
                swr_init(swr) < 0) {
                swr_free(&swr);
                av_channel_layout_uninit(&in);
                return false;
            }
            av_channel_layout_uninit(&swrLayout);
            swrLayout = in;
            in = AVChannelLayout{};
            swrFormat = frame->format;
            swrRate = frame->sample_rate;
        }
        av_channel_layout_uninit(&in);
        const int room = swr_get_out_samples(swr, frame->nb_samples);
        if (room <= 0) return false;
        unit.samples.assign(size_t(room) * 2, 0.0f);
        uint8_t* out = reinterpret_cast<uint8_t*>(unit.samples.data());
        const int n = swr_convert(
            swr, &out, room, const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
        if (n <= 0) return false;
        unit.samples.resize(size_t(n) * 2);
        unit.kind = MovieUnit::Sound;
        int64_t t = TimeOf(frame, audioIndex);
        if (t < 0) t = soundMs;
        unit.timeMs = t;
        unit.durationMs = int64_t(n) * 1000 / kMovieAudioRate;
        soundMs = t + unit.durationMs;
        return true;
    }

    // One decoded frame of `ctx` into `unit`; false when it has none now.
    bool Receive(AVCodecContext* ctx, bool& done, MovieUnit& unit, MovieFailure& failure) {
        while (ctx != nullptr && !done) {
            const int r = avcodec_receive_frame(ctx, frame);
            if (r == AVERROR(EAGAIN)) return false;
            if (r == AVERROR(ENOMEM)) {
                failure = MovieFailure::OutOfMemory;
                done = true;
                return false;
            }
            if (r < 0) {
                // End of the flushed stream, or a decoder that gave up.
                done = true;
                return false;
            }
            const bool ok = ctx == video ? MakePicture(unit) : MakeSound(unit);
            av_frame_unref(frame);
            if (ok) return true;
        }
        return false;
    }
};

MovieFile::MovieFile() = default;
MovieFile::~MovieFile() = default;

MovieFailure MovieFile::Open(const std::string& path) {
    impl_.reset();
    // The media library reports every oddity of a movie file on stderr;
    // they are the game's affair, not the player's.
    av_log_set_level(AV_LOG_QUIET);
    if (!IsRegularFileWithFolder(path)) return MovieFailure::NotFound;
    auto impl = std::make_unique<Impl>();
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", kMovieFormats, 0);
    const std::string url = "file:" + path;
    int r = avformat_open_input(&impl->fmt, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (r < 0) {
        impl->fmt = nullptr;
        if (r == AVERROR(ENOMEM)) return MovieFailure::OutOfMemory;
        if (r == AVERROR(ENOENT)) return MovieFailure::NotFound;
        return MovieFailure::UnknownFormat;
    }
    r = avformat_find_stream_info(impl->fmt, nullptr);
    if (r < 0)
        return r == AVERROR(ENOMEM) ? MovieFailure::OutOfMemory : MovieFailure::InvalidFormat;
    if (impl->fmt->start_time != AV_NOPTS_VALUE)
        impl->startMs = std::max<int64_t>(0, impl->fmt->start_time / (AV_TIME_BASE / 1000));

    bool anyStream = false;
    for (unsigned i = 0; i < impl->fmt->nb_streams; ++i)
        impl->fmt->streams[i]->discard = AVDISCARD_ALL;
    const int v = av_find_best_stream(impl->fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (v >= 0) {
        anyStream = true;
        const AVCodecParameters* par = impl->fmt->streams[v]->codecpar;
        if (par->width > 0 && par->height > 0 && par->width <= kMaxMoviePicture &&
            par->height <= kMaxMoviePicture) {
            impl->video = impl->OpenDecoder(v);
        }
        if (impl->video) {
            impl->videoIndex = v;
            impl->videoDone = false;
            impl->fmt->streams[v]->discard = AVDISCARD_DEFAULT;
            const AVRational rate = impl->fmt->streams[v]->avg_frame_rate;
            if (rate.num > 0 && rate.den > 0) {
                impl->frameMs = std::clamp<int64_t>(av_rescale(1000, rate.den, rate.num), 1, 1000);
            }
        }
    }
    const int a = av_find_best_stream(impl->fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (a >= 0) {
        anyStream = true;
        impl->audio = impl->OpenDecoder(a);
        if (impl->audio) {
            impl->audioIndex = a;
            impl->audioDone = false;
            impl->fmt->streams[a]->discard = AVDISCARD_DEFAULT;
        }
    }
    if (!impl->video && !impl->audio)
        return anyStream ? MovieFailure::NoDecoder : MovieFailure::CannotRender;
    impl->packet = av_packet_alloc();
    impl->frame = av_frame_alloc();
    if (!impl->packet || !impl->frame) return MovieFailure::OutOfMemory;
    impl_ = std::move(impl);
    return MovieFailure::None;
}

bool MovieFile::HasPicture() const {
    return impl_ && impl_->video;
}

bool MovieFile::HasSound() const {
    return impl_ && impl_->audio;
}

int MovieFile::Width() const {
    return HasPicture() ? impl_->video->width : 0;
}

int MovieFile::Height() const {
    return HasPicture() ? impl_->video->height : 0;
}

void MovieFile::SetPictureSize(int width, int height) {
    if (!impl_) return;
    const bool own =
        width <= 0 || height <= 0 || width > kMaxMoviePicture || height > kMaxMoviePicture;
    impl_->outWidth = own ? 0 : width;
    impl_->outHeight = own ? 0 : height;
}

MovieUnit MovieFile::Next(MovieFailure& failure) {
    failure = MovieFailure::None;
    MovieUnit unit;
    if (!impl_) return unit;
    Impl& m = *impl_;
    for (;;) {
        if (m.Receive(m.video, m.videoDone, unit, failure)) return unit;
        if (m.Receive(m.audio, m.audioDone, unit, failure)) return unit;
        if (failure != MovieFailure::None) return MovieUnit{};
        if (m.videoDone && m.audioDone) return unit;
        if (m.endOfFile) {
            // Everything read: the decoders give out what they still hold.
            if (m.video && !m.videoFlushed) {
                m.videoFlushed = true;
                avcodec_send_packet(m.video, nullptr);
                continue;
            }
            if (m.audio && !m.audioFlushed) {
                m.audioFlushed = true;
                avcodec_send_packet(m.audio, nullptr);
                continue;
            }
            m.videoDone = m.audioDone = true;
            return unit;
        }
        const int r = av_read_frame(m.fmt, m.packet);
        if (r < 0) {
            // The end, or a read error: play what was read.
            m.endOfFile = true;
            continue;
        }
        AVCodecContext* ctx = nullptr;
        if (m.packet->stream_index == m.videoIndex && !m.videoDone) ctx = m.video;
        if (m.packet->stream_index == m.audioIndex && !m.audioDone) ctx = m.audio;
        if (ctx != nullptr) {
            const int s = avcodec_send_packet(ctx, m.packet);
            if (s == AVERROR(ENOMEM)) {
                av_packet_unref(m.packet);
                failure = MovieFailure::OutOfMemory;
                return MovieUnit{};
            }
            // Any other refusal is a damaged packet: it is skipped.
        }
        av_packet_unref(m.packet);
    }
}

// ---- Sound output ---------------------------------------------------------------

MovieAudioOut::MovieAudioOut() = default;

MovieAudioOut::~MovieAudioOut() {
    Close();
}

bool MovieAudioOut::Open() {
    Close();
    QuietSystemSoundLibrary();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    audioInitialised_ = true;
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = kMovieAudioRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (device_ == 0) {
        Close();
        return false;
    }
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void MovieAudioOut::Queue(const std::vector<float>& stereo) {
    if (device_ == 0 || stereo.empty()) return;
    SDL_QueueAudio(device_, stereo.data(), static_cast<Uint32>(stereo.size() * sizeof(float)));
}

void MovieAudioOut::Pause(bool paused) {
    if (device_ != 0) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

void MovieAudioOut::Close() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    device_ = 0;
    if (audioInitialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audioInitialised_ = false;
}
