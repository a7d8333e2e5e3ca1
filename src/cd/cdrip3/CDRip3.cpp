// CDRip3.dll over libcdio and libcdio-paranoia. All state is the library's own and every
// call comes from the program's main thread, as the program promises.

#include "CDRip3.h"
#include "CueSheet.h"
#include "Text.h"
#include "WholeFile.h"

#include <cdio/cdio.h>
// audio.h needs cdio.h first
#include <cdio/audio.h>
#include <cdio/logging.h>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using cdrip3::lower;
using cdrip3::trimmed;

constexpr int32_t LibraryVersion = 310; // 3.10
constexpr int32_t DefaultChunkSectors = 26;
constexpr int32_t DefaultRetries = 20;
constexpr int32_t MaxChunkSectors = 1000;

struct Drive
{
    std::string name;
    std::string source; // a device path or an image file
    bool image = false;
    bool cueSheet = false; // an image read through its CUE sheet, not through libcdio
    TCDROMParams params{};
};

struct CdioCloser
{
    void operator()(CdIo_t *p) const { cdio_destroy(p); }
};
using CdioPtr = std::unique_ptr<CdIo_t, CdioCloser>;

// The open ripper: its own handle on the disc, the cdda layer over it and paranoia; or,
// for a CUE sheet's image, the image's open files.
struct Ripper
{
    std::unique_ptr<cue::Image> sheet;
    CdioPtr cdio;
    cdrom_drive_t *cdda = nullptr;
    cdrom_paranoia_t *paranoia = nullptr;
    int32_t first = 0;
    int32_t last = -1;
    int32_t next = 0;
    int32_t chunkSectors = DefaultChunkSectors;
    int32_t retries = DefaultRetries;
    bool verify = true;

    ~Ripper()
    {
        if (paranoia)
            cdio_paranoia_free(paranoia);
        if (cdda)
            cdio_cddap_close_no_free_cdio(cdda);
    }
};

struct State
{
    bool initialised = false;
    std::vector<Drive> drives;
    int32_t active = 0;
    std::vector<TTocEntry> toc; // the tracks, then the lead-out
    std::unique_ptr<Ripper> ripper;
};

State &state()
{
    static State s;
    return s;
}

// Sectors that paranoia reported as unreadable during the current rip. Its callback has
// no user pointer, so the set lives here; only one rip can be open at a time.
std::set<long> g_badSectors;

void paranoiaCallback(long wordOffset, paranoia_cb_mode_t mode)
{
    if (mode == PARANOIA_CB_READERR || mode == PARANOIA_CB_SKIP)
        g_badSectors.insert(wordOffset / CD_FRAMEWORDS);
}

// libcdio writes warnings about odd images to standard error; the program reports its
// own errors, so only libcdio's assertions are let through.
void quietLog(cdio_log_level_t level, const char *message)
{
    if (level >= CDIO_LOG_ASSERT)
        fprintf(stderr, "CDRip3: %s\n", message);
}

// libcdio's log handler is one for the whole process and may outlive this library (a
// program can unload it, or load two copies): when the library goes, a handler of its own
// gives way to libcdio's default one, never to one that may have gone with another copy.
struct LogHandlerGuard
{
    LogHandlerGuard() { cdio_log_set_handler(quietLog); }
    ~LogHandlerGuard()
    {
        const cdio_log_handler_t current = cdio_log_set_handler(cdio_default_log_handler);
        if (current != quietLog) // someone else's since: leave theirs
            cdio_log_set_handler(current);
    }
};

std::string folderOfLibrary()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&CR_Init), &info) && info.dli_fname) {
        std::string path = info.dli_fname;
        const auto slash = path.rfind('/');
        if (slash != std::string::npos)
            return path.substr(0, slash + 1);
    }
    return {};
}

std::string folderOf(const std::string &file)
{
    const auto slash = file.rfind('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

// The settings file is a small INI file:
//   [Drives]
//   SystemDrives=1          0 leaves the system's CD drives out of the list
//   Image1=disc.cue         a disc image (CUE/BIN, cdrdao TOC or NRG), relative to this file
//   Name1=Test disc         its display name (default: the file name)
// A few lines of our own parser: libcdio has none, and the library links nothing but libcdio.
struct Settings
{
    bool systemDrives = true;
    std::vector<std::pair<std::string, std::string>> images; // path, name
};

Settings readSettings(const std::string &path)
{
    Settings s;
    // Read whole and bounded: a FIFO or a link to a device in its place must not hang or
    // fill the program. A file that is there but refused is said on standard error, as
    // the library has no other channel; the settings are then the defaults.
    const WholeFile::Result file = WholeFile::read(path.c_str());
    if (file.outcome != WholeFile::Outcome::Read) {
        if (file.outcome != WholeFile::Outcome::Missing)
            fprintf(stderr, "CDRip3: cannot read \"%s\": %s\n", path.c_str(),
                    WholeFile::reason(file, WholeFile::SmallFileLimit).c_str());
        return s;
    }
    std::istringstream in(file.bytes);
    std::string section, line;
    std::vector<std::pair<std::string, std::string>> keys; // first key wins
    while (std::getline(in, line)) {
        line = trimmed(line);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line.front() == '[' && line.back() == ']') {
            section = lower(trimmed(line.substr(1, line.size() - 2)));
            continue;
        }
        const auto eq = line.find('=');
        if (section != "drives" || eq == std::string::npos)
            continue;
        const std::string key = lower(trimmed(line.substr(0, eq)));
        if (std::none_of(keys.begin(), keys.end(), [&](const auto &k) { return k.first == key; }))
            keys.emplace_back(key, trimmed(line.substr(eq + 1)));
    }
    auto value = [&](const std::string &key) -> const std::string * {
        for (const auto &k : keys)
            if (k.first == key)
                return &k.second;
        return nullptr;
    };
    if (const auto *v = value("systemdrives"))
        s.systemDrives = *v != "0";
    const std::string base = folderOf(path);
    for (int i = 1; i <= 99; ++i) {
        const auto *image = value("image" + std::to_string(i));
        if (!image || image->empty())
            continue;
        std::string file = (*image)[0] == '/' ? *image : base + *image;
        const auto *name = value("name" + std::to_string(i));
        std::string display = name && !name->empty() ? *name : file.substr(folderOf(file).size());
        s.images.emplace_back(std::move(file), std::move(display));
    }
    return s;
}

void defaultParams(Drive &d, int32_t index)
{
    TCDROMParams &p = d.params;
    std::memset(&p, 0, sizeof p);
    std::strncpy(p.DriveName, d.name.c_str(), sizeof p.DriveName - 1);
    p.DriveIndex = index;
    p.IsImage = d.image ? 1 : 0;
    p.ReadRetries = DefaultRetries;
    p.Speed = -1;
    p.Verify = 1;
    p.ChunkSectors = DefaultChunkSectors;
}

driver_id_t driverFor(const std::string &file)
{
    const std::string l = lower(file);
    auto endsWith = [&](const char *ext) {
        const size_t n = std::strlen(ext);
        return l.size() >= n && l.compare(l.size() - n, n, ext) == 0;
    };
    if (endsWith(".cue"))
        return DRIVER_BINCUE;
    if (endsWith(".toc"))
        return DRIVER_CDRDAO;
    if (endsWith(".nrg"))
        return DRIVER_NRG;
    return DRIVER_UNKNOWN;
}

// libcdio looks for the files a cdrdao TOC names relative to the current folder, not to
// the TOC file as cdrdao does. Such a TOC is opened through a copy that names them by their
// full paths; the copy is removed once libcdio has read it.
CdIo_t *openTocImage(const std::string &toc)
{
    std::ifstream in(toc);
    if (!in)
        return nullptr;
    const std::string base = folderOf(toc);
    std::string text, line;
    bool changed = false;
    while (std::getline(in, line)) {
        const std::string t = trimmed(line);
        const bool fileLine = t.rfind("FILE ", 0) == 0 || t.rfind("AUDIOFILE ", 0) == 0 ||
                              t.rfind("DATAFILE ", 0) == 0;
        const auto q = line.find('"');
        if (fileLine && q != std::string::npos && q + 1 < line.size() && line[q + 1] != '/' &&
            !base.empty()) {
            line.insert(q + 1, base);
            changed = true;
        }
        text += line + '\n';
    }
    if (!changed)
        return cdio_open(toc.c_str(), DRIVER_CDRDAO);
    const char *tmp = getenv("TMPDIR");
    std::string name = std::string(tmp && *tmp ? tmp : "/tmp") + "/CDRip3-XXXXXX.toc";
    const int fd = mkstemps(name.data(), 4);
    if (fd < 0)
        return nullptr;
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    CdIo_t *p = written ? cdio_open(name.c_str(), DRIVER_CDRDAO) : nullptr;
    unlink(name.c_str());
    return p;
}

Drive *activeDrive()
{
    State &s = state();
    if (!s.initialised || s.active < 0 || s.active >= static_cast<int32_t>(s.drives.size()))
        return nullptr;
    return &s.drives[static_cast<size_t>(s.active)];
}

// The active drive's CUE image with its files open, or none (no such drive, no such disc).
std::unique_ptr<cue::Image> openSheet()
{
    const Drive *d = activeDrive();
    return d && d->cueSheet ? cue::Image::open(d->source) : nullptr;
}

// A fresh handle on the active drive's disc, or none when there is no disc to read: an
// image that is gone, an image libcdio can't parse, an empty tray.
CdioPtr openDisc()
{
    const Drive *d = activeDrive();
    if (!d)
        return {};
    if (d->image) {
        struct stat st
        {
        };
        if (stat(d->source.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            return {};
        const driver_id_t driver = driverFor(d->source);
        CdioPtr p(driver == DRIVER_CDRDAO ? openTocImage(d->source)
                                          : cdio_open(d->source.c_str(), driver));
        if (!p || cdio_get_num_tracks(p.get()) == CDIO_INVALID_TRACK)
            return {};
        return p;
    }
    CdioPtr p(cdio_open(d->source.c_str(), DRIVER_DEVICE));
    if (!p)
        return {};
    const discmode_t mode = cdio_get_discmode(p.get());
    if (mode == CDIO_DISC_MODE_NO_INFO || mode == CDIO_DISC_MODE_ERROR)
        return {};
    if (cdio_get_num_tracks(p.get()) == CDIO_INVALID_TRACK)
        return {};
    return p;
}

void listSystemDrives(std::vector<Drive> &drives)
{
    char **devices = cdio_get_devices(DRIVER_DEVICE);
    if (!devices)
        return;
    for (char **dev = devices; *dev; ++dev) {
        Drive d;
        d.source = *dev;
        d.name = *dev;
        if (CdIo_t *p = cdio_open(*dev, DRIVER_DEVICE)) {
            cdio_hwinfo_t hw{};
            if (cdio_get_hwinfo(p, &hw)) {
                std::string model = trimmed(std::string(hw.psz_vendor) + " " + hw.psz_model);
                if (!model.empty())
                    d.name = model + " (" + d.source + ")";
            }
            cdio_destroy(p);
        }
        drives.push_back(std::move(d));
    }
    cdio_free_device_list(devices);
}

} // namespace

extern "C" {

int32_t CR_Init(const char *iniFile)
{
    State &s = state();
    s.ripper.reset();
    s.toc.clear();
    s.drives.clear();
    s.active = 0;
    s.initialised = false;
    static LogHandlerGuard logGuard;
    static const bool cdioReady = [] {
        cdio_init(); // its result says whether it ran before, not whether it worked
        return true;
    }();
    (void)cdioReady;

    std::string path = iniFile ? iniFile : "";
    if (!path.empty() && path[0] != '/')
        path = folderOfLibrary() + path;
    const Settings settings = readSettings(path);
    if (settings.systemDrives)
        listSystemDrives(s.drives);
    for (const auto &[file, name] : settings.images) {
        Drive d;
        d.source = file;
        d.name = name;
        d.image = true;
        d.cueSheet = driverFor(file) == DRIVER_BINCUE;
        s.drives.push_back(std::move(d));
    }
    for (size_t i = 0; i < s.drives.size(); ++i)
        defaultParams(s.drives[i], static_cast<int32_t>(i));
    s.initialised = true;
    return CR_OK;
}

int32_t CR_GetCDRipVersion(void)
{
    return LibraryVersion;
}

int32_t CR_GetNumCDROM(void)
{
    return static_cast<int32_t>(state().drives.size());
}

int32_t CR_GetActiveCDROM(void)
{
    return state().initialised ? state().active : -1;
}

void CR_SetActiveCDROM(int32_t index)
{
    State &s = state();
    if (s.ripper || index < 0 || index >= static_cast<int32_t>(s.drives.size()))
        return;
    if (index != s.active)
        s.toc.clear();
    s.active = index;
}

const char *CR_GetCDROMIDByIndex(int32_t index)
{
    const State &s = state();
    if (index < 0 || index >= static_cast<int32_t>(s.drives.size()))
        return "";
    return s.drives[static_cast<size_t>(index)].name.c_str();
}

uint8_t CR_IsMediaLoaded(void)
{
    const Drive *d = activeDrive();
    if (d && d->cueSheet)
        return openSheet() ? 1 : 0;
    return openDisc() ? 1 : 0;
}

int32_t CR_ReadToc(void)
{
    State &s = state();
    s.toc.clear();
    const Drive *d = activeDrive();
    if (d && d->cueSheet) {
        const auto sheet = openSheet();
        if (!sheet)
            return CR_NOT_READY;
        for (const cue::Track &t : sheet->tracks())
            s.toc.push_back({t.start, uint8_t(t.audio ? 0 : CR_TOC_DATA_FLAG), t.number, {}});
        s.toc.push_back({sheet->leadOut(), 0, CDIO_CDROM_LEADOUT_TRACK, {}});
        return CR_OK;
    }
    CdioPtr p = openDisc();
    if (!p)
        return CR_NOT_READY;
    const track_t first = cdio_get_first_track_num(p.get());
    const track_t count = cdio_get_num_tracks(p.get());
    if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0)
        return CR_NOT_READY;
    for (track_t t = first; t < first + count; ++t) {
        TTocEntry e{};
        e.StartSector = cdio_get_track_lsn(p.get(), t);
        e.TrackNo = t;
        e.Flags = cdio_get_track_format(p.get(), t) == TRACK_FORMAT_AUDIO ? 0 : CR_TOC_DATA_FLAG;
        if (e.StartSector == CDIO_INVALID_LSN) {
            s.toc.clear();
            return CR_ERROR;
        }
        s.toc.push_back(e);
    }
    TTocEntry leadOut{};
    leadOut.StartSector = cdio_get_track_lsn(p.get(), CDIO_CDROM_LEADOUT_TRACK);
    leadOut.TrackNo = CDIO_CDROM_LEADOUT_TRACK;
    if (leadOut.StartSector == CDIO_INVALID_LSN) {
        s.toc.clear();
        return CR_ERROR;
    }
    s.toc.push_back(leadOut);
    return CR_OK;
}

int32_t CR_GetNumTocEntries(void)
{
    const State &s = state();
    return s.toc.empty() ? 0 : static_cast<int32_t>(s.toc.size()) - 1;
}

int32_t CR_GetTocEntry2(int32_t index, TTocEntry *entry)
{
    const State &s = state();
    if (!entry || index < 0 || index >= static_cast<int32_t>(s.toc.size()))
        return CR_ERROR;
    *entry = s.toc[static_cast<size_t>(index)];
    return CR_OK;
}

void CR_EjectCD(int32_t open)
{
    const Drive *d = activeDrive();
    if (!d || d->image || state().ripper)
        return;
    if (open) {
        cdio_eject_media_drive(d->source.c_str());
    } else {
        driver_id_t driver = DRIVER_DEVICE;
        cdio_close_tray(d->source.c_str(), &driver);
    }
}

void CR_StopPlayTrack(void)
{
    const Drive *d = activeDrive();
    if (!d || d->image)
        return;
    if (CdIo_t *p = cdio_open(d->source.c_str(), DRIVER_DEVICE)) {
        cdio_audio_stop(p);
        cdio_destroy(p);
    }
}

int32_t CR_GetCDROMParameters(TCDROMParams *params)
{
    const Drive *d = activeDrive();
    if (!d || !params)
        return CR_ERROR;
    *params = d->params;
    return CR_OK;
}

int32_t CR_SetCDROMParameters(const TCDROMParams *params)
{
    Drive *d = activeDrive();
    if (!d || !params || state().ripper)
        return CR_ERROR;
    if (params->ChunkSectors < 1 || params->ChunkSectors > MaxChunkSectors ||
        params->ReadRetries < 1 || params->ReadRetries > 1000 ||
        (params->Verify != 0 && params->Verify != 1) || params->Speed < -1)
        return CR_ERROR;
    // The name, index and kind describe the drive; they are not the caller's to change.
    d->params.ReadRetries = params->ReadRetries;
    d->params.Speed = params->Speed;
    d->params.Verify = params->Verify;
    d->params.ChunkSectors = params->ChunkSectors;
    return CR_OK;
}

int32_t CR_OpenRipper(int32_t *bufferBytes, int32_t first, int32_t last)
{
    State &s = state();
    Drive *d = activeDrive();
    if (!d || !bufferBytes || s.ripper || first < 0 || last < first)
        return CR_ERROR;
    auto r = std::make_unique<Ripper>();
    if (d->cueSheet) {
        r->sheet = openSheet();
        if (!r->sheet)
            return CR_NOT_READY;
        if (last >= r->sheet->leadOut())
            return CR_ERROR;
        r->first = r->next = first;
        r->last = last;
        r->chunkSectors = d->params.ChunkSectors;
        *bufferBytes = r->chunkSectors * CR_SECTOR_BYTES;
        s.ripper = std::move(r);
        return CR_OK;
    }
    r->cdio = openDisc();
    if (!r->cdio)
        return CR_NOT_READY;
    const lsn_t leadOut = cdio_get_track_lsn(r->cdio.get(), CDIO_CDROM_LEADOUT_TRACK);
    if (leadOut == CDIO_INVALID_LSN || last >= leadOut)
        return CR_ERROR;
    r->cdda = cdio_cddap_identify_cdio(r->cdio.get(), CDDA_MESSAGE_FORGETIT, nullptr);
    if (!r->cdda || cdio_cddap_open(r->cdda) != 0)
        return CR_ERROR;
    if (!d->image && d->params.Speed > 0)
        cdio_cddap_speed_set(r->cdda, d->params.Speed);
    r->paranoia = cdio_paranoia_init(r->cdda);
    if (!r->paranoia)
        return CR_ERROR;
    r->verify = d->params.Verify == 1;
    // Full verification, but a sector that stays unreadable after the retries is given up
    // (and reported), so a damaged disc ends the rip instead of hanging it.
    paranoia_modeset(r->paranoia, r->verify ? PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP
                                            : PARANOIA_MODE_DISABLE);
    paranoia_seek(r->paranoia, first, SEEK_SET);
    r->first = first;
    r->last = last;
    r->next = first;
    r->chunkSectors = d->params.ChunkSectors;
    r->retries = d->params.ReadRetries;
    g_badSectors.clear();
    *bufferBytes = r->chunkSectors * CR_SECTOR_BYTES;
    s.ripper = std::move(r);
    return CR_OK;
}

int32_t CR_RipChunk(uint8_t *buffer, int32_t *bytes, int32_t *abort)
{
    Ripper *r = state().ripper.get();
    if (abort)
        *abort = 0;
    if (!bytes)
        return CR_ERROR;
    *bytes = 0;
    if (!r || !buffer)
        return CR_ERROR;
    if (r->next > r->last)
        return CR_RIP_FINISHED;
    const int32_t chunkFirst = r->next;
    const int32_t count = std::min(r->chunkSectors, r->last - r->next + 1);
    if (r->sheet) {
        const cue::Image::Result read = r->sheet->read(chunkFirst, count, buffer);
        if (read == cue::Image::Failed)
            return CR_ERROR;
        r->next += count;
        *bytes = count * CR_SECTOR_BYTES;
        return read == cue::Image::Unreadable ? CR_READ_ERROR : CR_OK;
    }
    for (int32_t i = 0; i < count; ++i) {
        const int16_t *sector =
            cdio_paranoia_read_limited(r->paranoia, paranoiaCallback, r->retries);
        if (!sector)
            return CR_ERROR;
        std::memcpy(buffer + static_cast<size_t>(i) * CR_SECTOR_BYTES, sector, CR_SECTOR_BYTES);
    }
    r->next += count;
    *bytes = count * CR_SECTOR_BYTES;
    // Paranoia reads ahead, so a failure can be reported while an earlier chunk is read:
    // the chunk is marked by the sectors that failed, not by when the report came.
    const auto bad = g_badSectors.lower_bound(chunkFirst);
    return bad != g_badSectors.end() && *bad < chunkFirst + count ? CR_READ_ERROR : CR_OK;
}

int32_t CR_GetPercentCompleted(void)
{
    const Ripper *r = state().ripper.get();
    if (!r)
        return 0;
    const int64_t total = int64_t(r->last) - r->first + 1;
    const int64_t done = int64_t(r->next) - r->first;
    return static_cast<int32_t>(std::clamp<int64_t>(done * 100 / total, 0, 100));
}

int32_t CR_CloseRipper(void)
{
    state().ripper.reset();
    g_badSectors.clear();
    return CR_OK;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define CDRIP3_NAME_ONLY(name, result, params, args, fail)                                         \
    result name params                                                                             \
    {                                                                                              \
        return fail;                                                                               \
    }
CDRIP3_NAME_ONLY_FUNCTIONS(CDRIP3_NAME_ONLY)
#undef CDRIP3_NAME_ONLY
#pragma GCC diagnostic pop

} // extern "C"
