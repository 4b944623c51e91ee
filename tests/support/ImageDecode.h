// Helpers for tests of the picture readers: decoding a byte vector into a
// fresh bitmap, and naming the error a decode raised so that tests can
// compare the kind and the message in one expectation.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

// Reads `file` with a stream reader such as ReadPng or ReadBitmap.
template <class Reader>
TBitmap DecodeWith(Reader read, const std::vector<uint8_t>& file) {
    TBitmap bm;
    TBytesStream s(file.data(), file.size());
    read(bm, s);
    return bm;
}

// The message of whatever `run` raised, prefixed by its kind ("graphic: ",
// "read: " or "general: "); "no error" when it returned.
template <class Run>
std::string RaisedError(Run run) {
    try {
        run();
    } catch (const EInvalidGraphic& e) {
        return std::string("graphic: ") + e.what();
    } catch (const EReadError& e) {
        return std::string("read: ") + e.what();
    } catch (const Exception& e) {
        return std::string("general: ") + e.what();
    }
    return "no error";
}
