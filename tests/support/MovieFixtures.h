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

// Encodes a short test movie from a recipe and muxes it into a file. The recipe holds the
// settings, with colour and time stamp as functions of the frame number. WriteMovie opens the
// container and its encoders, writes the header, then alternates one picture with the sound that
// covers it. Drain carries each frame through its encoder into the container. At the end both
// encoders are flushed before the trailer is written.
struct TMovieRecipe {
    const char* Container = "avi";  // "avi", "mpeg" or "matroska"
    AVCodecID Video = AV_CODEC_ID_MJPEG;
    AVCodecID Audio = AV_CODEC_ID_PCM_S16LE;  // AV_CODEC_ID_NONE: no sound
    int Width = 32, Height = 32;
    int Fps = 10;  // MPEG-1 takes only its standard rates (25 for tests)
    int Frames = 10;
    // The colour of frame i as 0xRRGGBB.
    std::function<uint32_t(int)> Colour = [](int i) {
        // Only red changes: frame 0 is 0x102030, frame 1 is 0x252030, frame 7 is 0xA32030, and
        // frame 8 starts again at 0x102030.
        return uint32_t(0x102030 + 0x150000 * (i % 8));
    };
    // The time stamp of frame i in frames (a damaged file's may leap).
    std::function<int64_t(int)> Stamp = [](int i) { return int64_t(i); };
};

namespace detail {

// Owns the codec context but not the stream, which belongs to the format context. An encoder that
// was never set up keeps a null Ctx, which the free call accepts.
struct TEncoder {
    AVCodecContext* Ctx = nullptr;
    AVStream* Stream = nullptr;
    ~TEncoder() { avcodec_free_context(&Ctx); }
};

// Sends one frame, then writes out every packet the encoder has ready. A null frame starts the
// flush, after which the encoder takes no more frames.
inline bool Drain(AVFormatContext* oc, TEncoder& e, AVFrame* frame) {
    if (avcodec_send_frame(e.Ctx, frame) < 0) return false;
    AVPacket* pkt = av_packet_alloc();
    bool ok = true;
    for (;;) {
        const int r = avcodec_receive_packet(e.Ctx, pkt);
        // EAGAIN means the encoder wants another frame first, AVERROR_EOF that a flush is
        // complete; neither is a failure.
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) break;
        if (r < 0) {
            ok = false;
            break;
        }
        // The container may choose its own stream time base when the header is written. With 1/10
        // in the encoder and 1/1000 in the stream, stamp 3 becomes 300.
        av_packet_rescale_ts(pkt, e.Ctx->time_base, e.Stream->time_base);
        pkt->stream_index = e.Stream->index;
        // The call takes over the packet's data and leaves it blank, so the same packet serves the
        // next round.
        if (av_interleaved_write_frame(oc, pkt) < 0) ok = false;
    }
    av_packet_free(&pkt);
    return ok;
}

}  // namespace detail

// Writes the movie; false when this media library lacks an encoder or the
// container (the caller skips then).
inline bool WriteMovie(const std::string& path, const TMovieRecipe& recipe) {
    using detail::TEncoder;
    // This setting is process-wide and stays in force after the return.
    av_log_set_level(AV_LOG_QUIET);
    AVFormatContext* oc = nullptr;
    if (avformat_alloc_output_context2(&oc, nullptr, recipe.Container, path.c_str()) < 0)
        return false;
    // Declared before the encoders, so it is destroyed after them on every return path. The pb
    // test covers returns made before the file is opened.
    struct TCloser {
        AVFormatContext* Oc;
        ~TCloser() {
            if (Oc->pb) avio_closep(&Oc->pb);
            avformat_free_context(Oc);
        }
    } closer{oc};

    TEncoder video;
    const AVCodec* vc = avcodec_find_encoder(recipe.Video);
    if (vc == nullptr) return false;
    video.Stream = avformat_new_stream(oc, nullptr);
    video.Ctx = avcodec_alloc_context3(vc);
    video.Ctx->width = recipe.Width;
    video.Ctx->height = recipe.Height;
    video.Ctx->time_base = AVRational{1, recipe.Fps};
    video.Ctx->framerate = AVRational{recipe.Fps, 1};
    video.Ctx->pix_fmt =
        recipe.Video == AV_CODEC_ID_MJPEG ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
    video.Ctx->bit_rate = 400000;
    video.Ctx->gop_size = 5;
    // Must be set before the encoder is opened, so that its headers go into the extradata copied
    // to the stream below.
    if (oc->oformat->flags & AVFMT_GLOBALHEADER) video.Ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(video.Ctx, vc, nullptr) < 0) return false;
    avcodec_parameters_from_context(video.Stream->codecpar, video.Ctx);
    video.Stream->time_base = video.Ctx->time_base;

    TEncoder audio;
    if (recipe.Audio != AV_CODEC_ID_NONE) {
        const AVCodec* ac = avcodec_find_encoder(recipe.Audio);
        if (ac == nullptr) return false;
        audio.Stream = avformat_new_stream(oc, nullptr);
        audio.Ctx = avcodec_alloc_context3(ac);
        audio.Ctx->sample_rate = 44100;
        audio.Ctx->sample_fmt = AV_SAMPLE_FMT_S16;
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        av_channel_layout_copy(&audio.Ctx->ch_layout, &stereo);
        audio.Ctx->bit_rate = 128000;
        audio.Ctx->time_base = AVRational{1, 44100};
        if (oc->oformat->flags & AVFMT_GLOBALHEADER)
            audio.Ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(audio.Ctx, ac, nullptr) < 0) return false;
        avcodec_parameters_from_context(audio.Stream->codecpar, audio.Ctx);
        audio.Stream->time_base = audio.Ctx->time_base;
    }

    if (avio_open(&oc->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) return false;
    if (avformat_write_header(oc, nullptr) < 0) return false;

    AVFrame* picture = av_frame_alloc();
    picture->format = video.Ctx->pix_fmt;
    picture->width = recipe.Width;
    picture->height = recipe.Height;
    av_frame_get_buffer(picture, 0);
    SwsContext* sws =
        sws_getContext(recipe.Width, recipe.Height, AV_PIX_FMT_RGB24, recipe.Width, recipe.Height,
                       video.Ctx->pix_fmt, SWS_POINT, nullptr, nullptr, nullptr);
    std::string rgb(size_t(recipe.Width) * recipe.Height * 3, '\0');

    AVFrame* sound = nullptr;
    int soundSamples = 0;
    if (audio.Ctx) {
        sound = av_frame_alloc();
        sound->format = AV_SAMPLE_FMT_S16;
        sound->sample_rate = 44100;
        av_channel_layout_copy(&sound->ch_layout, &audio.Ctx->ch_layout);
        // PCM encoders report a frame size of 0 and take any length, hence 1024; others need their
        // own block size.
        sound->nb_samples = audio.Ctx->frame_size > 0 ? audio.Ctx->frame_size : 1024;
        av_frame_get_buffer(sound, 0);
    }
    // Ten frames at 10 fps give 44100 samples. Sound goes out in whole blocks, so 1024-sample
    // blocks end at 45056. Picture 0 needs 4410 samples and gets five blocks, 5120.
    const int64_t totalSamples = int64_t(recipe.Frames) * 44100 / recipe.Fps;
    bool ok = true;
    for (int i = 0; i < recipe.Frames && ok; ++i) {
        const uint32_t c = recipe.Colour(i);
        for (size_t p = 0; p < rgb.size(); p += 3) {
            rgb[p] = char(c >> 16);
            rgb[p + 1] = char(c >> 8);
            rgb[p + 2] = char(c);
        }
        const uint8_t* src[1] = {reinterpret_cast<const uint8_t*>(rgb.data())};
        const int srcPitch[1] = {recipe.Width * 3};
        // The encoder may still hold a reference to the last picture's buffer; this gives the
        // frame its own before it is overwritten.
        av_frame_make_writable(picture);
        sws_scale(sws, src, srcPitch, 0, recipe.Height, picture->data, picture->linesize);
        // Only the picture's stamp comes from the recipe; the sound keeps following the frame
        // number i, even where stamps leap.
        picture->pts = recipe.Stamp(i);
        ok = detail::Drain(oc, video, picture);
        // Sound up to the end of this picture.
        while (ok && sound && soundSamples < totalSamples &&
               int64_t(soundSamples) * recipe.Fps < int64_t(i + 1) * 44100) {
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
    // Encoders can hold frames back, so both are flushed before the trailer; after a failure these
    // steps are skipped.
    ok = ok && detail::Drain(oc, video, nullptr);
    if (audio.Ctx) ok = ok && detail::Drain(oc, audio, nullptr);
    ok = ok && av_write_trailer(oc) >= 0;
    sws_freeContext(sws);
    av_frame_free(&picture);
    av_frame_free(&sound);
    return ok;
}

}  // namespace moviefixtures
