// Movie playback over the display: the movie command's one call. The
// picture is drawn over the board in its rectangle by the display's
// Present; the sound plays on the platform's audio output beside the sound
// library, whose wave output is released meanwhile.
#pragma once

#include <cstdint>

#include "engine/GlimraDraw.h"
#include "platform/AnsiString.h"
#include "platform/DirectShow.h"
#include "platform/MovieFile.h"

// Plays the movie file modally with its picture at (X, Y) of the board,
// Width by Height board pixels, and returns when it has ended. Nothing
// happens while movies are off (UseMovie false). `FileName` is a path that
// LocateResourceFile found: any other name (the empty one ResourcePath gives
// back for a missing file) raises EDirectShowError VFW_E_NOT_FOUND without anything
// being opened; a file that cannot be played raises EDirectShowError with
// the closest code. While the program is not active the movie pauses; the
// display keys stay live (F12 and closing the window leave through their
// exceptions). On every way out the display is put back: MoviePlaying
// false, no movie picture or rectangle, the frame clock reset, the screen
// saver as it was, and the sound library's wave output set up again.
void PlayMovie(TGlimraDraw& draw, const AnsiString& FileName, int32_t X, int32_t Y, int32_t Width,
               int32_t Height);

// The result code for a movie file that failed as `failure` says (0 for
// none), as the movie player raises it.
int32_t MovieFailureResult(TMovieFailure failure);
