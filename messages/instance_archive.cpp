// The archive of sent instances (see instance_archive.h).
//
// One run walks the finished statuses in order. Each candidate is read into
// the shared message buffer, its archive period is looked up, and then it is
// archived (copied to the message archive with its stream records renumbered
// to the copy's record number) or dropped (no archive directory: its stream
// and recordings go). The live records are deleted last, so a failed archive
// add leaves the instance and the rest of its stream in place for the next
// run. A walk whose delete fails stops rather than find the same record again.
#include "messages/instance_archive.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "database/tables/core/field_util.h"
#include "database/tables/core/table_support.h"
#include "database/tables/messages/archive.h"
#include "database/tables/messages/bann.h"
#include "database/tables/messages/stream.h"
#include "database/tables/messages/thread.h"
#include "database/tables/system/syspa.h"
#include "database/tables/system/wtc.h"
#include "database/tables/voice/voice.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "messages/lists.h"
#include "messages/message_lookups.h"
#include "messages/streams.h"
#include "messages/variable_scope.h"
#include "messages/voice_files.h"

namespace {

constexpr const char* kStatuses[] = {"NOTACTIVE", "RETIRED"};
constexpr const char* kDefaultArchive = "SYSTEM.DEFAULT.ARCHIVE";
constexpr long kArchiveFull = 199728;
constexpr int kNameWidth = 31;
constexpr int kValueSize = 50;
constexpr int kPathWidth = 200;

// What the run found on entry and puts back on every way out: the keys, the
// open archive and its current record, the caller's message record.
class archive_run {
  public:
    archive_run()
        : bann_key_(db_bann_getkey()),
          archive_key_(db_archive_getkey()),
          archive_current_(db_archive_getcur()),
          message_current_(db_bann_getcur()),
          open_archive_(db_archive_current()),
          skip_old_(BannerSetSkipOldMessages(0)),
          rights_(BannerSetRightsFilter(0)) {}
    ~archive_run() {
        if (roll_over_due) {
            roll_over();
        } else {
            if (db_archive_current() != open_archive_) db_archive_switch_to(open_archive_);
            if (archive_current_ > 0) db_archive_setcur(archive_current_);
        }
        db_archive_setkey(archive_key_);
        db_bann_setkey(bann_key_);
        if (message_current_ > 0) db_bann_setcur(message_current_);
        BannerSetRightsFilter(rights_);
        BannerSetSkipOldMessages(skip_old_);
    }
    archive_run(const archive_run&) = delete;
    archive_run& operator=(const archive_run&) = delete;

    long open_archive() const { return open_archive_; }

    // A table passed the threshold while the archive open at the start is
    // still open: roll over once, after the run; log the first sighting.
    void check_full(const char* table, long record) {
        if (record <= kArchiveFull || db_archive_current() != open_archive_) return;
        if (!roll_over_due)
            log_printf(3, 1, "", "BannerArchiveZXrecords %s cur at %ld %ld %ld", table, record,
                       open_archive_, db_archive_current());
        roll_over_due = true;
    }

    bool roll_over_due = false;

  private:
    static void roll_over() {
        const bool open_wtc = db_wtc_record() == nullptr && db_wtc_init() == 0;
        const bool open_archive = db_archive_record() == nullptr && db_archive_init() == 0;
        db_archive_roll_over(-1);
        if (open_archive) db_archive_close();
        if (open_wtc) db_wtc_close();
    }

    int bann_key_;
    int archive_key_;
    int archive_current_;
    int message_current_;
    long open_archive_;
    // The walk must see every finished instance, whatever the step filter hides.
    int skip_old_;
    int rights_;
};

// Reads the candidate of the status into the buffer; true when it is one.
bool read_candidate(long record_number, bool all, const char* status) {
    _bann* b = db_bann_record();
    int r;
    if (all) {
        std::memset(b, 0, sizeof *b);
        tables::put_raw(b->res_id, db_system_code);
        tables::put(b->dbn_kind, "ZX");
        tables::put(b->dbn_status, status);
        r = db_bann_find();
    } else {
        r = db_bann_setcur(static_cast<int>(record_number));
    }
    return r > 0;
}

bool candidate_is(const char* status) {
    const _bann* b = db_bann_record();
    return std::strncmp(b->res_id, db_system_code, 4) == 0 && tables::same_as(b->dbn_kind, "ZX") &&
           tables::same_as(b->dbn_status, status);
}

// The archive period of a launch time: the latest period that starts no
// later than it. The open archive becomes that period's; its number, or
// the open one when no period of this system matches.
long switch_to_period(const char* launch) {
    _archive* a = db_archive_record();
    if (!a) return db_archive_current();
    std::memset(a, 0, sizeof *a);
    tables::put_raw(a->res_id, db_system_code);
    tables::put(a->dar_time1, launch);
    int r = db_archive_find();
    if (r <= 0) r = db_archive_end();
    auto ours = [&] { return std::strncmp(a->res_id, db_system_code, 4) == 0; };
    while (r > 0 && ours() && std::strncmp(a->dar_time1, launch, 12) > 0) r = db_archive_prev();
    if (r <= 0 || !ours()) return db_archive_current();
    const long period = a->dar_number;
    if (period != db_archive_current()) db_archive_switch_to(period);
    return period;
}

// The archive directory of the candidate in the buffer ("" when dropped).
std::string archive_directory_of(const _bann& instance, long stream) {
    char name[kValueSize + 1];
    string_copy_max(name, instance.dbn_label, kNameWidth);
    if (name[0] == '#') {
        char value[kValueSize + 1] = "", pin[12] = "";
        if (StreamReadLaunchVariables(stream, name, value, kValueSize, pin) > 0 &&
            string_has_text(value, kValueSize))
            string_copy_max(name, value, sizeof name);
        else
            string_copy_max(name, kDefaultArchive, sizeof name);
    }
    char result[kNameWidth] = "";
    BannerArchiveDirectoryName(stream, result, nullptr, name);
    return string_has_text(result, kNameWidth) ? std::string(result) : std::string();
}

void create_archive_directory(const std::string& archive, const _bann& instance) {
    char directory[kNameWidth];
    string_copy_max(directory, instance.dbn_directory, sizeof directory);
    if (ListFindArchiveDirectory(archive.c_str()) > 0) return;
    // A directory the read could not see may be there: a second one of the
    // name is never made for it.
    if (ListLookupFailed()) {
        log_printf(3, 1, "", "BannerArchiveZXrecords cannot read the archive directory %s",
                   archive.c_str());
        return;
    }
    if (ListFindDirectory(directory) <= 0) return;
    if (CreateListType(LIST_ARCHIVE_DIRECTORY, archive.c_str(), "", kNameWidth, "", 0) <= 0) {
        log_printf(3, 1, "", "BannerArchiveZXrecords error on db_list_add() errno=%d glError=%d",
                   errno, db_engine_error);
        return;
    }
    log_printf(3, 1, "", "BannerArchiveZXrecords auto creating directory %s", archive.c_str());
}

// Moves (archive_record above 0) or deletes the live stream records of the
// instance; false when the stream archive refused an add.
bool move_stream(long live, long archive_record, archive_run& run) {
    db_forw_setkey(0);
    for (;;) {
        _forw* f = db_forw_record();
        if (!f) return true;
        std::memset(f, 0, sizeof *f);
        tables::put_raw(f->res_id, db_system_code);
        tables::put_recno(f->dfw_stream, live);
        if (db_forw_find() <= 0 || std::strncmp(f->res_id, db_system_code, 4) != 0 ||
            tables::number(f->dfw_stream) != live)
            return true;
        if (archive_record > 0) {
            tables::put_recno(f->dfw_stream, archive_record);
            if (db_forw_archive_add() <= 0) {
                log_printf(3, 1, "", "db_forw_archive_add() error %d %d", db_engine_error, errno);
                return false;
            }
            run.check_full("forw", db_forw_archive_getcur());
        }
        if (db_forw_delete() < 0) {
            log_printf(3, 1, "", "BannerArchiveZXrecords stream %ld delete error %d", live,
                       db_engine_error);
            return true;
        }
    }
}

// A dropped instance takes its recording with it.
void drop_recordings(long live, long stream) {
    char path[kPathWidth];
    const char* extension = BannerVoiceFileExtension();
    if (BannerFindMessageRecordingFile(live, path, sizeof path, extension) >= 0 ||
        BannerFindInstanceRecordingFile(stream, path, sizeof path, extension) >= 0)
        voice_mail_delete_with_file();
    db_voice_release_for_message();
}

// Archives or drops the candidate in the buffer. 1 handled, 0 the live
// record could not be deleted, -2 or -3 an archive refused an add.
int archive_one(long period, archive_run& run) {
    const long live = db_bann_getcur();
    const _bann instance = *db_bann_record();
    const long stream = instance.dbn_stream > 0 ? instance.dbn_stream : live;
    const std::string archive = archive_directory_of(instance, stream);
    long archive_record = 0;
    if (!archive.empty()) {
        create_archive_directory(archive, instance);
        _bann* b = db_bann_record();
        *b = instance;
        tables::put(b->dbn_directory, archive.c_str());
        if (db_bann_archive_add() <= 0) {
            log_printf(3, 1, "", "db_bann_archive_add() error %d %d", db_engine_error, errno);
            return -2;
        }
        archive_record = db_bann_archive_getcur();
        b->dbn_stream = static_cast<int32_t>(archive_record);
        b->dbn_archived_from = static_cast<int32_t>(live);
        db_bann_archive_write();
        run.check_full("bann", archive_record);
        if (db_thrd_find_message(live, instance.dbn_launch_dtsec, db_archive_active_number(),
                                 archive_record, instance.dbn_launch_dtsec) > 0)
            db_thrd_write_latest(period, archive_record, instance.dbn_launch_dtsec);
    } else if (db_thrd_find_message(live, instance.dbn_launch_dtsec, 0, 0, nullptr) > 0) {
        db_thrd_write_latest(0, -1, instance.dbn_launch_dtsec);
    }
    if (!move_stream(live, archive_record, run)) return -3;
    if (db_bann_setcur(static_cast<int>(live)) <= 0) return 0;
    if (archive.empty()) drop_recordings(live, stream);
    return db_bann_delete() < 0 ? 0 : 1;
}

void archive_finished_member() {
    BannerArchiveZXrecords(db_bann_getcur(), 0);
}

}  // namespace

int BannerArchiveZXrecords(long record_number, int all) {
    if (!system_archives_enabled()) return -1;
    if (!db_bann_record()) return 0;
    archive_run run;
    db_bann_setkey(1);
    db_forw_setkey(0);
    db_archive_setkey(1);
    long count = 0;
    for (const char* status : kStatuses) {
        while (read_candidate(record_number, all > 0, status)) {
            char launch[13];
            string_copy_max(launch, db_bann_record()->dbn_launch_dtsec, sizeof launch);
            const int here = db_bann_getcur();
            const long period = switch_to_period(launch);
            if (db_bann_getcur() != here) db_bann_setcur(here);
            if (!candidate_is(status)) break;
            ++count;
            if (all > 0 && count % 100 == 0) std::printf("Archiving %ld\n", count);
            const int r = archive_one(period, run);
            if (r < 0) return r;
            if (r == 0 || all <= 0) break;
        }
    }
    return static_cast<int>(count);
}

void BannerArchiveDirectoryName(long stream, char* result, const char*, const char* name) {
    if (!result) return;
    const char* use = name ? name : "";
    if (!system_archives_enabled()) {
        string_copy_pad_upper(result, use, kNameWidth);
        if (!string_has_text(result, kNameWidth))
            string_copy_pad(result, kDefaultArchive, kNameWidth);
        return;
    }
    if (!string_has_text(use, kNameWidth)) return;
    char value[kValueSize + 1] = "", pin[12] = "";
    if (use[0] == '#') {
        bool found = stream == 0 && CommandListSetVarValue(use, value, kValueSize, pin) > 0 &&
                     string_has_text(value, kValueSize);
        if (!found)
            found = StreamReadVariable(stream, use, value, kValueSize, pin) > 0 &&
                    string_has_text(value, kValueSize);
        if (found) use = value;
    }
    string_copy_pad_upper(result, use, kNameWidth);
}

void instance_archive_register() {
    stream_hooks hooks = StreamGetHooks();
    hooks.archive_finished = archive_finished_member;
    StreamSetHooks(&hooks);
}
