/*
 * Turns DirectDraw result codes into exceptions with readable messages. A caller passes a result
 * to CheckDD, which returns on success and otherwise throws; the exception's constructor looks the
 * code up in a constant table to build its text. The lookup can also be used by itself, and it has
 * a fallback text, so an unlisted code still gives a usable message.
 */
#include "platform/DirectDraw.h"

#include <cstddef>
#include <iterator>

namespace {

struct TCodeName {
    int32_t Code;
    const char* Name;
};

// Shortens the table entries that are given by their bare number; being constexpr, it lets the
// whole table be built at compile time.
constexpr int32_t R(int32_t code) {
    return MakeDDResult(code);
}

// Names stand without the DDERR_ prefix, which DDErrorName adds. The first five entries use named
// constants that are already complete result codes and must not go through R again.
constexpr TCodeName kNames[] = {
    {DDERR_UNSUPPORTED, "UNSUPPORTED"},
    {DDERR_GENERIC, "GENERIC"},
    {DDERR_NOTINITIALIZED, "NOTINITIALIZED"},
    {DDERR_OUTOFMEMORY, "OUTOFMEMORY"},
    {DDERR_INVALIDPARAMS, "INVALIDPARAMS"},
    {R(5), "ALREADYINITIALIZED"},
    {R(10), "CANNOTATTACHSURFACE"},
    {R(20), "CANNOTDETACHSURFACE"},
    {R(40), "CURRENTLYNOTAVAIL"},
    {R(55), "EXCEPTION"},
    {R(90), "HEIGHTALIGN"},
    {R(95), "INCOMPATIBLEPRIMARY"},
    {R(100), "INVALIDCAPS"},
    {R(110), "INVALIDCLIPLIST"},
    {R(120), "INVALIDMODE"},
    {R(130), "INVALIDOBJECT"},
    {R(145), "INVALIDPIXELFORMAT"},
    {R(150), "INVALIDRECT"},
    {R(160), "LOCKEDSURFACES"},
    {R(170), "NO3D"},
    {R(180), "NOALPHAHW"},
    {R(205), "NOCLIPLIST"},
    {R(210), "NOCOLORCONVHW"},
    {R(212), "NOCOOPERATIVELEVELSET"},
    {R(215), "NOCOLORKEY"},
    {R(220), "NOCOLORKEYHW"},
    {R(222), "NODIRECTDRAWSUPPORT"},
    {R(225), "NOEXCLUSIVEMODE"},
    {R(230), "NOFLIPHW"},
    {R(240), "NOGDI"},
    {R(250), "NOMIRRORHW"},
    {R(255), "NOTFOUND"},
    {R(260), "NOOVERLAYHW"},
    {R(280), "NORASTEROPHW"},
    {R(290), "NOROTATIONHW"},
    {R(310), "NOSTRETCHHW"},
    {R(316), "NOT4BITCOLOR"},
    {R(317), "NOT4BITCOLORINDEX"},
    {R(320), "NOT8BITCOLOR"},
    {R(330), "NOTEXTUREHW"},
    {R(335), "NOVSYNCHW"},
    {R(340), "NOZBUFFERHW"},
    {R(350), "NOZOVERLAYHW"},
    {R(360), "OUTOFCAPS"},
    {R(380), "OUTOFVIDEOMEMORY"},
    {R(382), "OVERLAYCANTCLIP"},
    {R(384), "OVERLAYCOLORKEYONLYONEACTIVE"},
    {R(387), "PALETTEBUSY"},
    {R(400), "COLORKEYNOTSET"},
    {R(410), "SURFACEALREADYATTACHED"},
    {R(420), "SURFACEALREADYDEPENDENT"},
    {R(430), "SURFACEBUSY"},
    {R(435), "CANTLOCKSURFACE"},
    {R(440), "SURFACEISOBSCURED"},
    {R(450), "SURFACELOST"},
    {R(460), "SURFACENOTATTACHED"},
    {R(470), "TOOBIGHEIGHT"},
    {R(480), "TOOBIGSIZE"},
    {R(490), "TOOBIGWIDTH"},
    {R(510), "UNSUPPORTEDFORMAT"},
    {R(520), "UNSUPPORTEDMASK"},
    {R(537), "VERTICALBLANKINPROGRESS"},
    {R(540), "WASSTILLDRAWING"},
    {R(560), "XALIGN"},
    {R(561), "INVALIDDIRECTDRAWGUID"},
    {R(562), "DIRECTDRAWALREADYCREATED"},
    {R(563), "NODIRECTDRAWHW"},
    {R(564), "PRIMARYSURFACEALREADYEXISTS"},
    {R(565), "NOEMULATION"},
    {R(566), "REGIONTOOSMALL"},
    {R(567), "CLIPPERISUSINGHWND"},
    {R(568), "NOCLIPPERATTACHED"},
    {R(569), "NOHWND"},
    {R(570), "HWNDSUBCLASSED"},
    {R(571), "HWNDALREADYSET"},
    {R(572), "NOPALETTEATTACHED"},
    {R(573), "NOPALETTEHW"},
    {R(574), "BLTFASTCANTCLIP"},
    {R(575), "NOBLTHW"},
    {R(576), "NODDROPSHW"},
    {R(577), "OVERLAYNOTVISIBLE"},
    {R(578), "NOOVERLAYDEST"},
    {R(579), "INVALIDPOSITION"},
    {R(580), "NOTAOVERLAYSURFACE"},
    {R(581), "EXCLUSIVEMODEALREADYSET"},
    {R(582), "NOTFLIPPABLE"},
    {R(583), "CANTDUPLICATE"},
    {R(584), "NOTLOCKED"},
    {R(585), "CANTCREATEDC"},
    {R(586), "NODC"},
    {R(587), "WRONGMODE"},
    {R(588), "IMPLICITLYCREATED"},
    {R(589), "NOTPALETTIZED"},
    {R(590), "UNSUPPORTEDMODE"},
    {R(591), "NOMIPMAPHW"},
    {R(592), "INVALIDSURFACETYPE"},
    {R(620), "DCALREADYCREATED"},
    {R(640), "CANTPAGELOCK"},
    {R(660), "CANTPAGEUNLOCK"},
    {R(680), "NOTPAGELOCKED"},
};
// An entry added or dropped by accident stops the build; a deliberate change has to adjust this
// number too.
static_assert(std::size(kNames) == 100);

}  // namespace

// Searches from the top, so the first of two equal codes would win. R(450) gives
// "DDERR_SURFACELOST"; the fallback text carries no prefix.
AnsiString DDErrorName(int32_t code) {
    for (const TCodeName& n : kNames) {
        if (n.Code == code) return AnsiString("DDERR_") + n.Name;
    }
    return "Unspecified error";
}

// ErrorCode keeps the number because all unlisted codes share one message text. For R(450) the
// message is "DirectDraw Error", a carriage return, then "(DDERR_SURFACELOST)".
EDirectDrawError::EDirectDrawError(int32_t code)
    : Exception("DirectDraw Error\r(" + DDErrorName(code) + ")"), ErrorCode(code) {}

// Only DD_OK passes; any other value throws, whatever its sign. Running out of memory gets its own
// exception type, so a handler for EDirectDrawError alone does not see it unless the two types are
// related.
void CheckDD(int32_t code) {
    if (code == DD_OK) return;
    if (code == DDERR_OUTOFMEMORY) throw EOutOfMemory();
    throw EDirectDrawError(code);
}
