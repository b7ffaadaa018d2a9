#include "cache/digest_store.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace cache {

namespace {

// Marks the database as a Dopplet cache ("Dplt"), and the layout of its tables.
constexpr int kApplicationId = 0x44706C74;
constexpr int kLayout = 1;

constexpr const char* kCreate =
    "CREATE TABLE files(dev INTEGER NOT NULL, ino INTEGER NOT NULL, ino_high INTEGER NOT NULL,"
    " stamp BLOB NOT NULL, head INTEGER NOT NULL, tail INTEGER, digest BLOB, seen INTEGER NOT NULL,"
    " PRIMARY KEY(dev, ino, ino_high)) WITHOUT ROWID;"
    "CREATE TABLE meta(key TEXT PRIMARY KEY, value INTEGER) WITHOUT ROWID;";

Fault FaultOf(int code) {
    switch (code & 0xFF) {
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return Fault::Damaged;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return Fault::Locked;
        case SQLITE_READONLY:
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
            return Fault::ReadOnly;
        case SQLITE_FULL:
            return Fault::Full;
        default:
            return Fault::Other;
    }
}

std::int64_t Signed(std::uint64_t value) {
    std::int64_t result;
    std::memcpy(&result, &value, sizeof result);
    return result;
}

std::uint64_t Unsigned(std::int64_t value) {
    std::uint64_t result;
    std::memcpy(&result, &value, sizeof result);
    return result;
}

// One integer that a query gives; `fallback` when it gives none.
std::int64_t QueryInteger(sqlite3* db, const char* sql, std::int64_t fallback, int& code) {
    sqlite3_stmt* statement = nullptr;
    code = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    std::int64_t value = fallback;
    if (code == SQLITE_OK) {
        code = sqlite3_step(statement);
        if (code == SQLITE_ROW) {
            value = sqlite3_column_int64(statement, 0);
            code = SQLITE_OK;
        } else if (code == SQLITE_DONE) {
            code = SQLITE_OK;
        }
    }
    sqlite3_finalize(statement);
    return value;
}

}  // namespace

DigestStore::DigestStore(const std::string& path, int busyWaitMs) {
    if (!Check(sqlite3_open_v2(path.c_str(), &m_db,
                               SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                               nullptr),
               "open")) {
        return;
    }
    sqlite3_busy_timeout(m_db, busyWaitMs);
    // What the file is, read at one moment: another search may be making it meanwhile, and a
    // made table seen beside an id read before it was set would look like another program's file.
    if (!Execute("BEGIN")) {
        return;
    }
    int code = SQLITE_OK;
    const std::int64_t application = QueryInteger(m_db, "PRAGMA application_id", 0, code);
    if (!Check(code, "read")) {
        return;
    }
    const std::int64_t tables = QueryInteger(m_db, "SELECT count(*) FROM sqlite_master", 0, code);
    if (!Check(code, "read")) {
        return;
    }
    const std::int64_t layout = QueryInteger(m_db, "PRAGMA user_version", 0, code);
    if (!Check(code, "read") || !Execute("COMMIT")) {
        return;
    }
    if (application != kApplicationId && (application != 0 || tables != 0)) {
        m_problem = {Fault::NotACache, "the file is not a Dopplet cache"};
        return;
    }
    // WAL first: it is what lets searches read while another writes. A database that cannot be
    // written keeps its mode and is still read.
    Execute("PRAGMA journal_mode=WAL");
    if (m_problem.Kind == Fault::ReadOnly) {
        m_problem = {};
    } else if (m_problem) {
        return;
    }
    // Pages enough in memory for a large search's writes.
    Execute("PRAGMA cache_size=-16384");
    if (application == kApplicationId && layout == kLayout) {
        Execute("PRAGMA synchronous=NORMAL");
        Prepare();
        return;
    }
    // New, or of an older layout: made afresh (a cache holds nothing that cannot be learned
    // again), unless another search did so meanwhile.
    if (!Execute("PRAGMA synchronous=NORMAL; BEGIN IMMEDIATE")) {
        return;
    }
    const bool current = QueryInteger(m_db, "PRAGMA application_id", 0, code) == kApplicationId &&
                         QueryInteger(m_db, "PRAGMA user_version", 0, code) == kLayout;
    char setup[160];
    std::snprintf(setup, sizeof setup,
                  "DROP TABLE IF EXISTS files; DROP TABLE IF EXISTS meta;"
                  " PRAGMA application_id=%d; PRAGMA user_version=%d;",
                  kApplicationId, kLayout);
    if ((current || (Execute(setup) && Execute(kCreate))) && Execute("COMMIT")) {
        Prepare();
    }
}

DigestStore::~DigestStore() {
    sqlite3_finalize(m_read);
    sqlite3_finalize(m_write);
    sqlite3_close(m_db);
}

bool DigestStore::Check(int code, const char* step) {
    if (code == SQLITE_OK || code == SQLITE_ROW || code == SQLITE_DONE) {
        return true;
    }
    if (!m_problem) {
        m_problem.Kind = FaultOf(code);
        m_problem.Detail = std::string(step) + ": " +
                           (m_db != nullptr ? sqlite3_errmsg(m_db) : sqlite3_errstr(code));
    }
    return false;
}

bool DigestStore::Execute(const char* sql) {
    if (m_problem) {
        return false;
    }
    const int code = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) {
        // A failed statement inside a transaction leaves it open: roll it back.
        if (sqlite3_get_autocommit(m_db) == 0) {
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    }
    return Check(code, "write");
}

bool DigestStore::Prepare() {
    return Check(sqlite3_prepare_v2(
                     m_db, "SELECT dev, ino, ino_high, stamp, head, tail, digest, seen FROM files",
                     -1, &m_read, nullptr),
                 "read") &&
           Check(sqlite3_prepare_v2(
                     m_db, "INSERT OR REPLACE INTO files VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
                     -1, &m_write, nullptr),
                 "write");
}

bool DigestStore::ReadStep(StoredEntry& entry) {
    if (m_problem || m_read == nullptr) {
        return false;
    }
    const int code = sqlite3_step(m_read);
    if (code != SQLITE_ROW) {
        sqlite3_reset(m_read);
        Check(code, "read");
        return false;
    }
    entry.Identity = {Unsigned(sqlite3_column_int64(m_read, 0)),
                      Unsigned(sqlite3_column_int64(m_read, 1)),
                      Unsigned(sqlite3_column_int64(m_read, 2))};
    // A stamp of another length matches no file: it is read as all ones.
    const void* stamp = sqlite3_column_blob(m_read, 3);
    if (stamp != nullptr && sqlite3_column_bytes(m_read, 3) == sizeof entry.Stamp) {
        std::memcpy(entry.Stamp.data(), stamp, sizeof entry.Stamp);
    } else {
        entry.Stamp.fill(0xFF);
    }
    entry.Head = Unsigned(sqlite3_column_int64(m_read, 4));
    entry.HasTail = sqlite3_column_type(m_read, 5) == SQLITE_INTEGER;
    entry.Tail = Unsigned(sqlite3_column_int64(m_read, 5));
    const void* digest = sqlite3_column_blob(m_read, 6);
    entry.Whole = digest != nullptr && sqlite3_column_bytes(m_read, 6) == sizeof entry.Digest;
    if (entry.Whole) {
        std::memcpy(entry.Digest, digest, sizeof entry.Digest);
    }
    entry.Seen = sqlite3_column_int64(m_read, 7);
    return true;
}

void DigestStore::Write(const std::vector<StoredEntry>& entries) {
    if (m_problem || m_write == nullptr || entries.empty() || !Execute("BEGIN IMMEDIATE")) {
        return;
    }
    for (const StoredEntry& entry : entries) {
        sqlite3_bind_int64(m_write, 1, Signed(entry.Identity.Device));
        sqlite3_bind_int64(m_write, 2, Signed(entry.Identity.Inode));
        sqlite3_bind_int64(m_write, 3, Signed(entry.Identity.InodeHigh));
        sqlite3_bind_blob(m_write, 4, entry.Stamp.data(), static_cast<int>(entry.Stamp.size()),
                          SQLITE_STATIC);
        sqlite3_bind_int64(m_write, 5, Signed(entry.Head));
        if (entry.HasTail) {
            sqlite3_bind_int64(m_write, 6, Signed(entry.Tail));
        } else {
            sqlite3_bind_null(m_write, 6);
        }
        if (entry.Whole) {
            sqlite3_bind_blob(m_write, 7, entry.Digest, sizeof entry.Digest, SQLITE_STATIC);
        } else {
            sqlite3_bind_null(m_write, 7);
        }
        sqlite3_bind_int64(m_write, 8, entry.Seen);
        const int code = sqlite3_step(m_write);
        sqlite3_reset(m_write);
        if (code != SQLITE_DONE) {
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            Check(code, "write");
            return;
        }
    }
    Execute("COMMIT");
}

void DigestStore::DropUnseen(std::int64_t oldest, std::int64_t today) {
    if (m_problem || m_db == nullptr) {
        return;
    }
    int code = SQLITE_OK;
    const std::int64_t last =
        QueryInteger(m_db, "SELECT value FROM meta WHERE key = 'dropped'", -1, code);
    if (!Check(code, "read") || last == today) {
        return;
    }
    char sql[200];
    std::snprintf(sql, sizeof sql,
                  "BEGIN IMMEDIATE; DELETE FROM files WHERE seen < %lld;"
                  " INSERT OR REPLACE INTO meta VALUES('dropped', %lld); COMMIT;",
                  static_cast<long long>(oldest), static_cast<long long>(today));
    Execute(sql);
}

Problem RemoveStore(const std::string& path) {
    {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            int code = SQLITE_OK;
            const std::int64_t application = QueryInteger(db, "PRAGMA application_id", 0, code);
            sqlite3_close(db);
            if (code == SQLITE_OK && application != kApplicationId && application != 0) {
                return {Fault::NotACache, "the file is not a Dopplet cache"};
            }
        } else {
            sqlite3_close(db);
        }
    }
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const std::string file = path + suffix;
        if (std::remove(file.c_str()) != 0 && errno != ENOENT) {
            return {Fault::ReadOnly, file + ": " + std::strerror(errno)};
        }
    }
    return {};
}

}  // namespace cache
