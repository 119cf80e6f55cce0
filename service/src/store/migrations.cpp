/*
 * Holds the SQLite schema as an ordered list of SQL scripts and applies those a database still
 * lacks. The version stored in the file says how many scripts have run, so migrate() starts at
 * that position and continues to the end of the list. A database that is already current passes
 * through unchanged.
 */
#include <string>
#include <vector>

#include "store/database.h"

namespace lumora::store {

namespace {
// Each entry moves the schema one version up; entries are never edited once released, only appended.
const std::vector<const char*> kSteps = {
    // 1: accounts, cloud copies, feedback, votes and the growth ledger
    R"sql(
CREATE TABLE accounts(
  anon_id TEXT PRIMARY KEY,
  num_id TEXT NOT NULL UNIQUE,
  invite_code TEXT NOT NULL UNIQUE,
  username TEXT UNIQUE COLLATE NOCASE,
  password_hash TEXT,
  created_at INTEGER NOT NULL,
  points INTEGER NOT NULL DEFAULT 0,
  wx_id TEXT UNIQUE,
  wx_nick TEXT NOT NULL DEFAULT '',
  dy_id TEXT UNIQUE,
  dy_nick TEXT NOT NULL DEFAULT '',
  wx_rewarded INTEGER NOT NULL DEFAULT 0,
  dy_rewarded INTEGER NOT NULL DEFAULT 0,
  review_done INTEGER NOT NULL DEFAULT 0,
  invited_by TEXT,
  personal_rec INTEGER NOT NULL DEFAULT 1,
  profile_logo TEXT NOT NULL DEFAULT '',
  profile_title TEXT NOT NULL DEFAULT '',
  last_share_day TEXT NOT NULL DEFAULT ''
);
CREATE INDEX accounts_by_inviter ON accounts(invited_by);
CREATE TABLE cloud_data(
  anon_id TEXT NOT NULL,
  kind TEXT NOT NULL,
  data TEXT NOT NULL,
  updated_at INTEGER NOT NULL,
  PRIMARY KEY(anon_id, kind)
) WITHOUT ROWID;
CREATE TABLE feedback(
  id INTEGER PRIMARY KEY,
  anon_id TEXT,
  product TEXT NOT NULL,
  type TEXT NOT NULL,
  content TEXT NOT NULL,
  contact TEXT NOT NULL,
  status TEXT NOT NULL DEFAULT 'pending',
  reply TEXT NOT NULL DEFAULT '',
  rewarded INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL
);
CREATE INDEX feedback_by_anon ON feedback(anon_id, id);
CREATE TABLE votes(
  feature_id TEXT NOT NULL,
  anon_id TEXT NOT NULL,
  day TEXT NOT NULL,
  PRIMARY KEY(feature_id, anon_id, day)
) WITHOUT ROWID;
CREATE INDEX votes_by_anon ON votes(anon_id);
CREATE TABLE growth_log(
  id INTEGER PRIMARY KEY,
  anon_id TEXT NOT NULL,
  reason TEXT NOT NULL,
  points INTEGER NOT NULL,
  at INTEGER NOT NULL
);
CREATE INDEX growth_log_by_anon ON growth_log(anon_id);
)sql",
    // 2: rows that a read created and nothing ever wrote can expire; rows from before count as written
    R"sql(
ALTER TABLE accounts ADD COLUMN written_at INTEGER;
ALTER TABLE accounts ADD COLUMN seen_at INTEGER;
UPDATE accounts SET written_at = created_at, seen_at = created_at;
CREATE INDEX accounts_unwritten ON accounts(seen_at) WHERE written_at IS NULL;
)sql",
};
}  // namespace

bool migrate(Database& db, std::string& error) {
    try {
        int version = db.schemaVersion();
        // A newer schema may hold things this code does not know, so it is refused before anything
        // is changed.
        if (version > static_cast<int>(kSteps.size())) {
            error = "database schema version " + std::to_string(version) + " is newer than this program";
            return false;
        }
        // The version doubles as the index of the next step: at version 1 of 2, only kSteps[1]
        // runs and the version becomes 2. A new file reports 0 and runs them all.
        for (size_t i = static_cast<size_t>(version); i < kSteps.size(); ++i) {
            // Leaving the loop body through an exception destroys tx and rolls this step back.
            Transaction tx(db);
            db.exec(kSteps[i]);
            db.exec(("PRAGMA user_version=" + std::to_string(i + 1)).c_str());
            tx.commit();
        }
        return true;
    } catch (const StoreError& e) {
        // Steps committed before the failure stay, and the next call resumes at the one that
        // failed.
        error = e.what();
        return false;
    }
}

}  // namespace lumora::store
