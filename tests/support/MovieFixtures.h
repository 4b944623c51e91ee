// Small movie files for tests, encoded with the media library's own
// encoders: solid-colour pictures (one colour a frame) and a sine tone.
// Header only: the test-support library does not see the media headers.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

namespace moviefixtures {

struct TMovieRecipe {
    const char* container = "avi";  // "avi", "mpeg" or "matroska"
    AVCodecID video = AV_CODEC_ID_MJPEG;
    AVCodecID audio = AV_CODEC_ID_PCM_S16LE;  // AV_CODEC_ID_NONE: no sound
    int width = 32, height = 32;
    int fps = 10;  // MPEG-1 takes only its standard rates (25 for tests)
    int frames = 10;
    // The colour of frame i as 0xRRGGBB.
    std::function<uint32_t(int)> colour = [](int i) {
        return uint32_t(0x102030 + 0x150000 * (i % 8));
    };
    // The time stamp of frame i in frames (a damaged file's may leap).
    std::function<int64_t(int)> stamp = [](int i) { return int64_t(i); };
};

namespace detail {

struct Encoder {
    AVCodecContext* ctx = nullptr;
    AVStream* stream = nullptr;
    ~Encoder() { avcodec_free_context(&ctx); }
};

inline bool Drain(AVFormatContext* oc, Encoder& e, AVFrame* frame) {
    if (avcodec_send_frame(e.ctx, frame) < 0) return false;
    AVPacket* pkt = av_packet_alloc();
    bool ok = true;
    for (;;) {
        const int r = avcodec_receive_packet(e.ctx, pkt);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) break;
        if (r < 0) {
            ok = false;
            break;
        }
        av_packet_rescale_ts(pkt, e.ctx->time_base, e.stream->time_base);
        pkt->stream_index = e.stream->index;
        if (av_interleaved_write_frame(oc, pkt) < 0) ok = false;
    }
    av_packet_free(&pkt);
    return ok;
}

}  // namespace detail

// Writes the movie; false when this media library lacks an encoder or the
// container (the caller skips then).
inline bool WriteMovie(const std::string& path, const TMovieRecipe& recipe) {
    using detail::Encoder;
    av_log_set_level(AV_LOG_QUIET);
    AVFormatContext* oc = nullptr;
    if (avformat_alloc_output_context2(&oc, nullptr, recipe.container, path.c_str()) < 0)
        return false;
    struct Closer {
        AVFormatContext* oc;
        ~Closer() {
            if (oc->pb) avio_closep(&oc->pb);
            avformat_free_context(oc);
        }
    } closer{oc};

    Encoder video;
    const AVCodec* vc = avcodec_find_encoder(recipe.video);
    if (vc == nullptr) return false;
    video.stream = avformat_new_stream(oc, nullptr);
    video.ctx = avcodec_alloc_context3(vc);
    video.ctx->width = recipe.width;
    video.ctx->height = recipe.height;
    video.ctx->time_base = AVRational{1, recipe.fps};
    video.ctx->framerate = AVRational{recipe.fps, 1};
    video.ctx->pix_fmt =
        recipe.video == AV_CODEC_ID_MJPEG ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
    video.ctx->bit_rate = 400000;
    video.ctx->gop_size = 5;
    if (oc->oformat->flags & AVFMT_GLOBALHEADER) video.ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(video.ctx, vc, nullptr) < 0) return false;
    avcodec_parameters_from_context(video.stream->codecpar, video.ctx);
    video.stream->time_base = video.ctx->time_base;

    Encoder audio;
    if (recipe.audio != AV_CODEC_ID_NONE) {
        const AVCodec* ac = avcodec_find_encoder(recipe.audio);
        if (ac == nullptr) return false;
        audio.stream = avformat_new_stream(oc, nullptr);
        audio.ctx = avcodec_alloc_context3(ac);
        audio.ctx->sample_rate = 44100;
        audio.ctx->sample_fmt = AV_SAMPLE_FMT_S16;
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        av_channel_layout_copy(&audio.ctx->ch_layout, &stereo);
        audio.ctx->bit_rate = 128000;
        audio.ctx->time_base = AVRational{1, 44100};
        if (oc->oformat->flags & AVFMT_GLOBALHEADER)
            audio.ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(audio.ctx, ac, nullptr) < 0) return false;
        avcodec_parameters_from_context(audio.stream->codecpar, audio.ctx);
        audio.stream->time_base = audio.ctx->time_base;
    }

    if (avio_open(&oc->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) return false;
    if (avformat_write_header(oc, nullptr) < 0) return false;

    AVFrame* picture = av_frame_alloc();
    picture->format = video.ctx->pix_fmt;
    picture->width = recipe.width;
    picture->height = recipe.height;
    av_frame_get_buffer(picture, 0);
    SwsContext* sws =
        sws_getContext(recipe.width, recipe.height, AV_PIX_FMT_RGB24, recipe.width, recipe.height,
                       video.ctx->pix_fmt, SWS_POINT, nullptr, nullptr, nullptr);
    std::string rgb(size_t(recipe.width) * recipe.height * 3, '\0');

    AVFrame* sound = nullptr;
    int soundSamples = 0;
    if (audio.ctx) {
        sound = av_frame_alloc();
        sound->format = AV_SAMPLE_FMT_S16;
        sound->sample_rate = 44100;
        av_channel_layout_copy(&sound->ch_layout, &audio.ctx->ch_layout);
        sound->nb_samples = audio.ctx->frame_size > 0 ? audio.ctx->frame_size : 1024;
        av_frame_get_buffer(sound, 0);
    }
    const int64_t totalSamples = int64_t(recipe.frames) * 44100 / recipe.fps;
    bool ok = true;
    for (int i = 0; i < recipe.frames && ok; ++i) {
        const uint32_t c = recipe.colour(i);
        for (size_t p = 0; p < rgb.size(); p += 3) {
            rgb[p] = char(c >> 16);
            rgb[p + 1] = char(c >> 8);
            rgb[p + 2] = char(c);
        }
        const uint8_t* src[1] = {reinterpret_cast<const uint8_t*>(rgb.data())};
        const int srcPitch[1] = {recipe.width * 3};
        av_frame_make_writable(picture);
        sws_scale(sws, src, srcPitch, 0, recipe.height, picture->data, picture->linesize);
        picture->pts = recipe.stamp(i);
        ok = detail::Drain(oc, video, picture);
        // Sound up to the end of this picture.
        while (ok && sound && soundSamples < totalSamples &&
               int64_t(soundSamples) * recipe.fps < int64_t(i + 1) * 44100) {
            av_frame_make_writable(sound);
            auto* s = reinterpret_cast<int16_t*>(sound->data[0]);
            for (int n = 0; n < sound->nb_samples; ++n) {
                const int16_t v =
                    int16_t(8000 * std::sin(2 * M_PI * 440 * (soundSamples + n) / 44100.0));
                s[2 * n] = v;
                s[2 * n + 1] = v;
            }
            sound->pts = soundSamples;
            soundSamples += sound->nb_samples;
            ok = detail::Drain(oc, audio, sound);
        }
    }
    ok = ok && detail::Drain(oc, video, nullptr);
    if (audio.ctx) ok = ok && detail::Drain(oc, audio, nullptr);
    ok = ok && av_write_trailer(oc) >= 0;
    sws_freeContext(sws);
    av_frame_free(&picture);
    av_frame_free(&sound);
    return ok;
}

}  // namespace moviefixtures
