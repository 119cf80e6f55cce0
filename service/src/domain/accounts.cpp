/*
 * Implements the account side of the backend: finding and creating rows, signing in by password or
 * platform, changing names, passwords and profiles, and deleting accounts. Writes that answer a
 * client go through change, which runs a callback in one store session and turns a deleted
 * identifier into a reply. Most of them call ensureAccount, so an installation's row comes into
 * being when first needed; until something marks it written, sweepUnused may remove it. Password
 * hashing is slow and stays outside the write, so bind and changePassword test their assumptions
 * again inside it. Deletion leaves a tombstone that keeps ensureAccount from reviving the
 * identifier.
 */
#include <algorithm>
#include <mutex>
#include <utility>

#include "domain/backend.h"
#include "domain/ids.h"
#include "domain/password.h"
#include "util/utf8.h"

namespace lumora::domain {

namespace {
// find reads these columns by position, so a new one belongs at the end, with its index added
// there. The text stops after WHERE because find appends the condition.
constexpr const char* kColumns =
    "SELECT anon_id,num_id,invite_code,username,password_hash,wx_id,dy_id,invited_by,wx_nick,dy_nick,"
    "profile_logo,profile_title,last_share_day,created_at,points,wx_rewarded,dy_rewarded,review_done,"
    "personal_rec,written_at,seen_at FROM accounts WHERE ";

ApiError conflict(std::string code, std::string message) {
    return ApiError{409, std::move(code), std::move(message)};
}

// Verifying against this when the user name is unknown keeps both answers equally slow.
const std::string& decoyHash() {
    // call_once makes simultaneous first callers share one hash. The reference returned stays
    // valid because the string is static.
    static std::once_flag once;
    static std::string hash;
    std::call_once(once, [] { hash = hashPassword("decoy-password-1").value_or(""); });
    return hash;
}

// A shorter string comes back whole, so the result may have fewer than four characters;
// resetPassword therefore insists on exactly four from the client.
std::string lastFour(const std::string& s) {
    return s.size() >= 4 ? s.substr(s.size() - 4) : s;
}
}  // namespace

// The level is worked out from the points for each reply, so the two cannot disagree.
json growth::object(int64_t points) {
    return json{{"points", points}, {"level", level(points)}};
}

const std::set<std::string>& cloudKinds() {
    static const std::set<std::string> kinds = {
        "schedule",     "tasks", "alarms",   "taskCheck", "reading",   "milestoneDone", "shortTermMilestones",
        "readingPlans", "plans", "planLogs", "profile",   "companion", "recipe",        "companionHistory"};
    return kinds;
}

// The calendar day at UTC+8, whatever the server's time zone: eight hours are added and the sum is
// then read as UTC. 57600000 ms is 16:00 UTC on 1 January 1970; 57600 + 28800 = 86400 s gives
// 1970-01-02.
std::string dayKey(int64_t nowMs) {
    time_t t = static_cast<time_t>(nowMs / 1000 + 8 * 3600);
    struct tm tm {};
    // gmtime_r fills the local tm, whereas gmtime would share one buffer between threads.
    gmtime_r(&t, &tm);
    char buf[48];
    // tm counts years from 1900 and months from 0. Zero padding makes the keys sort as text in
    // date order.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return buf;
}

// Runs fn inside one store write and passes its Result on. fn can run twice, so anything it
// changes outside the session must simply be overwritten by a second run, as sync does with its
// captured variables.
Result<json> Backend::change(const std::function<Result<json>(store::Session&)>& fn) {
    for (int attempt = 0;; ++attempt) {
        std::optional<Result<json>> out;
        try {
            storage_.write([&](store::Session& s) {
                out.emplace(fn(s));
                // Tells the store whether fn succeeded, while the Result itself, error or not,
                // reaches the caller through out.
                return out->ok();
            });
            return std::move(*out);
        } catch (const DeletedIdentifier&) {
            // ensureAccount throws this from inside callbacks, so they need no check of their own
            // for a deleted account.
            return accountDeleted();
        } catch (const store::ConstraintError&) {
            // A clash usually means that another writer took a unique value between a callback's
            // check and its write. On the second run the callback's own check can see that row and
            // answer with a proper conflict; a second clash goes to the caller.
            if (attempt > 0) throw;
        }
    }
}

// Loads one account by a single column, or nullopt when no row matches. It works on the caller's
// session, so inside a write it also sees what that write has already changed.
std::optional<Backend::Account> Backend::find(store::Session& s, const char* column,
                                              const std::string& value) {
    // `column` is always one of the literals below, never client text.
    auto st = s.prepare(std::string(kColumns) + column + "=?");
    st.bind(1, value);
    if (!st.step()) return std::nullopt;
    Account a;
    // The indexes below follow the column order of kColumns, from 0 for anon_id to 20 for seen_at.
    a.anonId = st.text(0);
    a.numId = st.text(1);
    a.inviteCode = st.text(2);
    // The optional fields keep NULL apart from an empty text. Callers use that as the test for "no
    // user name yet" or "platform not bound".
    a.username = st.optionalText(3);
    a.passwordHash = st.optionalText(4);
    a.wxId = st.optionalText(5);
    a.dyId = st.optionalText(6);
    a.invitedBy = st.optionalText(7);
    a.wxNick = st.text(8);
    a.dyNick = st.text(9);
    a.profileLogo = st.text(10);
    a.profileTitle = st.text(11);
    a.lastShareDay = st.text(12);
    a.createdAt = st.integer(13);
    a.points = st.integer(14);
    a.wxRewarded = st.integer(15) != 0;
    a.dyRewarded = st.integer(16) != 0;
    a.reviewDone = st.integer(17) != 0;
    a.personalRec = st.integer(18) != 0;
    // Only whether the row was ever written is kept, not when.
    a.written = !st.isNull(19);
    a.seenAt = st.isNull(20) ? 0 : st.integer(20);
    return a;
}

// Looks up in a read of its own, so the answer may be out of date by the time a write starts.
// Anything a write depends on has to be checked again there.
std::optional<Backend::Account> Backend::findNow(const char* column, const std::string& value) {
    std::optional<Account> a;
    storage_.read([&](store::Session& s) { a = find(s, column, value); });
    return a;
}

// Inserts a row and returns its anonId. An empty preferredAnonId asks for a random one, as
// loginWithPlatform does for a platform user who needs a separate account.
std::string Backend::createAccount(store::Session& s, const std::string& preferredAnonId, bool written) {
    // Random numbers and codes may collide with existing ones; draw again until the row goes in.
    for (int attempt = 0; attempt < 50; ++attempt) {
        std::string anonId = preferredAnonId.empty() ? randomAnonId() : preferredAnonId;
        // DO NOTHING turns a collision into zero inserted rows instead of an error. That lets the
        // loop go on in the same transaction, which PostgreSQL would otherwise abort.
        auto st = s.prepare(
            "INSERT INTO accounts(anon_id,num_id,invite_code,created_at,seen_at,written_at) "
            "VALUES(?,?,?,?,?,?) ON CONFLICT DO NOTHING");
        // seen_at starts at the creation time, so the sweep does not take a fresh row before a
        // full expiry period has passed.
        const int64_t now = clock_();
        st.bind(1, anonId).bind(2, randomNumId()).bind(3, randomInviteCode()).bind(4, now).bind(5, now);
        // NULL in written_at marks a row that only a read has created, and such rows are what
        // sweepUnused looks for.
        if (written)
            st.bind(6, now);
        else
            st.bindNull(6);
        if (st.run() == 1) return anonId;
        // Nothing was inserted. If the wanted identifier now exists, another call created it and
        // that row will do; otherwise the random number or code collided and the next round draws
        // new ones.
        if (!preferredAnonId.empty() && find(s, "anon_id", preferredAnonId)) return preferredAnonId;
    }
    throw store::StoreError("could not draw a free account number");
}

bool Backend::isDeleted(store::Session& s, const std::string& anonId) {
    auto st = s.prepare("SELECT 1 FROM deleted_accounts WHERE anon_id=?");
    st.bind(1, anonId);
    return st.step();
}

// Returns the row of anonId, creating it if needed, and throws DeletedIdentifier when it has a
// tombstone. With write set, the row also counts as used from then on and is no longer subject to
// the sweep. The session must allow writing.
Backend::Account Backend::ensureAccount(store::Session& s, const std::string& anonId, bool write) {
    auto a = find(s, "anon_id", anonId);
    if (!a) {
        // The tombstone matters only when the row is missing, because deleteAccount removes the
        // row and records the tombstone in the same write.
        if (isDeleted(s, anonId)) throw DeletedIdentifier{};
        createAccount(s, anonId, write);
        // Read back rather than assembled here, since the number and the code were drawn inside
        // createAccount and other columns come from the table.
        a = find(s, "anon_id", anonId);
    } else if (write && !a->written) {
        // The IS NULL condition keeps the time of the first write if another session has set it
        // meanwhile.
        s.prepare("UPDATE accounts SET written_at=? WHERE anon_id=? AND written_at IS NULL")
            .bind(1, clock_())
            .bind(2, anonId)
            .run();
        // The copy was loaded before the UPDATE and has to be brought in line by hand.
        a->written = true;
    }
    return *a;
}

// Removes rows that were created by a read, never written, and not seen for longer than the
// expiry; returns how many. The comparison is strict, so with 30 days a row last seen exactly 30
// days ago stays.
int Backend::sweepUnused() {
    int removed = 0;
    storage_.write([&](store::Session& s) {
        removed = s.prepare("DELETE FROM accounts WHERE written_at IS NULL AND seen_at < ?")
                      .bind(1, clock_() - unusedExpiryMs_)
                      .run();
        return true;
    });
    return removed;
}

// Adds to the total and logs the reason in the caller's session, so both belong to the same write.
// The account must exist: for a missing row the UPDATE changes nothing, yet the log entry would
// still be inserted.
void Backend::addPoints(store::Session& s, const std::string& anonId, int64_t points,
                        const std::string& reason) {
    // coalesce keeps an earlier first-write time and sets one if there is none, so an account that
    // has earned points is not swept.
    s.prepare("UPDATE accounts SET points=points+?, written_at=coalesce(written_at, ?) WHERE anon_id=?")
        .bind(1, points)
        .bind(2, clock_())
        .bind(3, anonId)
        .run();
    s.prepare("INSERT INTO growth_log(anon_id,reason,points,at) VALUES(?,?,?,?)")
        .bind(1, anonId)
        .bind(2, reason)
        .bind(3, points)
        .bind(4, clock_())
        .run();
}

// A missing account answers 0 and cannot be told from one without points.
int64_t Backend::pointsOf(store::Session& s, const std::string& anonId) {
    auto st = s.prepare("SELECT points FROM accounts WHERE anon_id=?");
    st.bind(1, anonId);
    return st.step() ? st.integer(0) : 0;
}

// Shared by password sign-in, platform sign-in and bind. The username key is left out when none is
// set, whereas sync sends an empty string.
json Backend::signInReply(const Account& a) {
    json r{{"ok", true},
           {"anonId", a.anonId},
           {"numId", a.numId},
           {"inviteCode", a.inviteCode},
           {"growth", growth::object(a.points)}};
    if (a.username) r["username"] = *a.username;
    return r;
}

// Form first, then the word list. bind and rename call this before they touch the store, so a bad
// name costs no database work.
Status Backend::checkUsername(const std::string& username) const {
    size_t n = utf8::length(username);
    if (n < 3 || n > 20 || utf8::hasControl(username))
        return badRequest("invalid username", "用户名需 3-20 位");
    if (words_.hits(username)) return badRequest("username_blocked", "用户名包含不当内容，请修改");
    return okStatus();
}

namespace {
// invited_by holds the inviter's invite code and not an anonId, so invitees are counted by code.
int64_t countInvitees(store::Session& s, const std::string& inviteCode) {
    auto st = s.prepare("SELECT count(*) FROM accounts WHERE invited_by=?");
    st.bind(1, inviteCode);
    return st.step() ? st.integer(0) : 0;
}
}  // namespace

// Answers from a plain read where it can and opens a write only to create a missing row or to
// refresh an old sighting. mayCreate is asked only when the row is missing; an empty function
// means creation is allowed.
Result<json> Backend::sync(const std::string& anonId, const std::function<bool()>& mayCreate) {
    std::optional<Account> a;
    int64_t invitees = 0;
    bool deleted = false;
    // Row, invitee count and tombstone are looked up in one read. The tombstone is needed only
    // when there is no row.
    storage_.read([&](store::Session& s) {
        a = find(s, "anon_id", anonId);
        if (a)
            invitees = countInvitees(s, a->inviteCode);
        else
            deleted = isDeleted(s, anonId);
    });
    if (deleted) return accountDeleted();
    // A row nothing has written lives on while it is read; its last read is noted a few times per lifetime,
    // not on every call, so that most reads stay reads.
    const int64_t seenBefore = clock_() - std::min<int64_t>(86'400'000, unusedExpiryMs_ / 4);
    // Written rows are left alone because the sweep ignores them. With a 30-day expiry a quarter
    // is 7.5 days, so the one-day cap applies; with 2 days the sighting is renewed after 12 hours.
    if (!a || (!a->written && a->seenAt < seenBefore)) {
        // Asked before the write opens, so a refused creation costs no more than the read.
        if (!a && mayCreate && !mayCreate()) return ApiError{429, "rate_limited", "操作太频繁，请稍后再试"};
        auto done = change([&](store::Session& s) -> Result<json> {
            // false keeps a mere read from counting as a write, so the row can still expire.
            a = ensureAccount(s, anonId, false);
            // The conditions are repeated in SQL because another call may have refreshed or
            // written the row meanwhile. A row created just above is already newer than seenBefore
            // and stays as it is.
            s.prepare("UPDATE accounts SET seen_at=? WHERE anon_id=? AND written_at IS NULL AND seen_at<?")
                .bind(1, clock_())
                .bind(2, anonId)
                .bind(3, seenBefore)
                .run();
            // Counted again because the read above had no invite code to count by when the row was
            // missing.
            invitees = countInvitees(s, a->inviteCode);
            return json();
        });
        if (!done) return done.error();
    }
    // Platform identifiers are not sent, only whether each platform is bound. Missing optional
    // texts go out as empty strings.
    json r{{"ok", true},
           {"anonId", a->anonId},
           {"numId", a->numId},
           {"inviteCode", a->inviteCode},
           {"createdAt", a->createdAt},
           {"growth", growth::object(a->points)},
           {"username", a->username.value_or("")},
           {"wxNick", a->wxNick},
           {"dyNick", a->dyNick},
           {"wxBound", a->wxId.has_value()},
           {"douyinBound", a->dyId.has_value()},
           {"profile", {{"logo", a->profileLogo}, {"title", a->profileTitle}}},
           {"personalRec", a->personalRec},
           {"invitedBy", a->invitedBy.value_or("")},
           {"invitees", invitees}};
    return r;
}

Result<json> Backend::loginWithPassword(const std::string& username, const std::string& password) {
    // The name is folded just as bind and rename fold it before storing username_key. An account
    // without a password, such as one used only through a platform, takes the decoy branch too;
    // the comma expression discards that result and yields false.
    auto a = findNow("username_key", utf8::foldAscii(username));
    // Unknown names and wrong passwords answer alike, so names cannot be probed.
    bool good = a && a->passwordHash ? verifyPassword(*a->passwordHash, password)
                                     : (verifyPassword(decoyHash(), password), false);
    // good can only be true when a holds an account, so the dereference below needs no test of its
    // own.
    if (!good) return ApiError{401, "wrong password", "用户名或密码错误"};
    return signInReply(*a);
}

// The account signed in to may differ from the one the installation named, so the anonId in the
// reply is the one that counts.
Result<json> Backend::loginWithPlatform(const std::string& provider, const PlatformIdentity& who,
                                        const std::string& anonId) {
    // Any provider other than "wx" is handled as "dy", so callers must have settled on one of the
    // two.
    const bool wx = provider == "wx";
    const char* idColumn = wx ? "wx_id" : "dy_id";
    return change([&](store::Session& s) -> Result<json> {
        std::string target;
        if (auto bound = find(s, idColumn, who.subject)) {
            target = bound->anonId;  // this platform user already has an account: sign in to it
        } else {
            // A deleted anonId is turned away only at this point. A platform user who already has
            // an account gets in without the installation's identifier being looked at.
            Account current = ensureAccount(s, anonId);
            bool free = wx ? !current.wxId : !current.dyId;
            // The installation's account takes the platform identity unless it already carries another one;
            // then the platform user gets an account of its own.
            target = free ? current.anonId : createAccount(s, "", true);
            s.prepare(wx ? "UPDATE accounts SET wx_id=? WHERE anon_id=?"
                         : "UPDATE accounts SET dy_id=? WHERE anon_id=?")
                .bind(1, who.subject)
                .bind(2, target)
                .run();
        }
        // Runs for known and new bindings alike, so the stored nickname follows the platform at
        // each sign-in.
        s.prepare(wx ? "UPDATE accounts SET wx_nick=? WHERE anon_id=?"
                     : "UPDATE accounts SET dy_nick=? WHERE anon_id=?")
            .bind(1, who.nick)
            .bind(2, target)
            .run();
        // The first sign-in with each platform pays once, checked in the UPDATE itself.
        int64_t reward = 0;
        // One changed row means this call flipped the flag and may pay. At a second sign-in the
        // condition matches no row, reward stays 0 and no points are added.
        if (s.prepare(wx ? "UPDATE accounts SET wx_rewarded=1 WHERE anon_id=? AND wx_rewarded=0"
                         : "UPDATE accounts SET dy_rewarded=1 WHERE anon_id=? AND dy_rewarded=0")
                .bind(1, target)
                .run() == 1) {
            reward = wx ? growth::kFirstWechat : growth::kFirstDouyin;
            addPoints(s, target, reward, wx ? "first-wechat" : "first-douyin");
        }
        // Loaded again so that the reply contains the points just added.
        json r = signInReply(*find(s, "anon_id", target));
        // The reward key appears only when something was paid.
        if (reward > 0) r[wx ? "wxBindReward" : "dyBindReward"] = reward;
        return r;
    });
}

// Gives an account its first user name and password. Form checks come first, then cheap lookups,
// then the slow hash, and last the write, which decides.
Result<json> Backend::bind(const std::string& anonId, const std::string& username,
                           const std::string& password) {
    if (auto s = checkUsername(username); !s) return s.error();
    // passwordProblem returns an empty string for a good password; otherwise its text serves as
    // the error code and selects the message.
    if (auto p = passwordProblem(password); !p.empty())
        return badRequest(p, p == "password too short" ? "密码至少 6 位" : "密码需 6-20 位，含字母和数字");
    const std::string key = utf8::foldAscii(username);
    // These two lookups merely spare the hashing when the answer is already clear. The same tests
    // inside the write are the binding ones, since another request can get in between.
    if (auto a = findNow("anon_id", anonId); a && a->username)
        return conflict("username already set", "该账号已设置，无法重复设置");
    if (findNow("username_key", key)) return conflict("username taken", "用户名已被占用");
    auto hash = hashPassword(password);  // slow on purpose; done before the write
    if (!hash) return ApiError{400, "invalid password", "密码无法保存，请换一个"};
    return change([&](store::Session& s) -> Result<json> {
        Account a = ensureAccount(s, anonId);
        if (a.username) return conflict("username already set", "该账号已设置，无法重复设置");
        if (find(s, "username_key", key)) return conflict("username taken", "用户名已被占用");
        // The name is kept as typed for display, and the folded key is what lookups and the
        // uniqueness check use.
        s.prepare("UPDATE accounts SET username=?, username_key=?, password_hash=? WHERE anon_id=?")
            .bind(1, username)
            .bind(2, key)
            .bind(3, *hash)
            .bind(4, anonId)
            .run();
        // a was loaded before the UPDATE, so the new name is filled in by hand for the reply.
        a.username = username;
        return signInReply(a);
    });
}

// Unlike bind, this never creates an account: it needs one that already has a user name.
Result<json> Backend::rename(const std::string& anonId, const std::string& username) {
    if (auto s = checkUsername(username); !s) return s.error();
    const std::string key = utf8::foldAscii(username);
    return change([&](store::Session& s) -> Result<json> {
        auto a = find(s, "anon_id", anonId);
        if (!a && isDeleted(s, anonId)) return accountDeleted();
        if (!a || !a->username) return conflict("no account", "请先设置用户名和密码");
        // Finding one's own row is no conflict, so a change of letter case alone, such as "anna"
        // to "Anna", goes through although the key stays the same.
        if (auto other = find(s, "username_key", key); other && other->anonId != anonId)
            return conflict("username taken", "用户名已被占用");
        s.prepare("UPDATE accounts SET username=?, username_key=? WHERE anon_id=?")
            .bind(1, username)
            .bind(2, key)
            .bind(3, anonId)
            .run();
        return json{{"ok", true}, {"username", username}};
    });
}

// The current password is verified before the new one is looked at, so a caller who does not know
// it learns only that.
Result<json> Backend::changePassword(const std::string& anonId, const std::string& current,
                                     const std::string& next) {
    std::optional<Account> a;
    bool deleted = false;
    storage_.read([&](store::Session& s) {
        a = find(s, "anon_id", anonId);
        deleted = !a && isDeleted(s, anonId);
    });
    if (deleted) return accountDeleted();
    // An account used only through a platform has no hash to check against and is sent to bind
    // first.
    if (!a || !a->username || !a->passwordHash) return conflict("no account", "请先设置用户名和密码");
    if (!verifyPassword(*a->passwordHash, current)) return ApiError{401, "wrong password", "当前密码错误"};
    if (auto p = passwordProblem(next); !p.empty())
        return badRequest(p, p == "password too short" ? "新密码至少 6 位" : "密码需 6-20 位，含字母和数字");
    auto hash = hashPassword(next);
    if (!hash) return ApiError{400, "invalid password", "密码无法保存，请换一个"};
    return change([&](store::Session& s) -> Result<json> {
        // Only replaces the hash that was checked, so two racing changes cannot both win with a stale
        // password.
        int changed = s.prepare("UPDATE accounts SET password_hash=? WHERE anon_id=? AND password_hash=?")
                          .bind(1, *hash)
                          .bind(2, anonId)
                          .bind(3, *a->passwordHash)
                          .run();
        // No row changed, so the hash was replaced or the account removed after the check above.
        // The current password no longer holds, and the answer is the one for a wrong password.
        if (changed != 1) return ApiError{401, "wrong password", "当前密码错误"};
        return json{{"ok", true}};
    });
}

Result<json> Backend::resetPassword(const std::string& username, const std::string& numLast4,
                                    const std::string& next) {
    auto a = findNow("username_key", utf8::foldAscii(username));
    // An unknown name and wrong digits get the same answer. For a number ending in 5678 exactly
    // "5678" is expected.
    if (!a || numLast4.size() != 4 || lastFour(a->numId) != numLast4)
        return badRequest("invalid credential", "用户名或会员号后4位不正确");
    if (auto p = passwordProblem(next); !p.empty())
        return badRequest(p, p == "password too short" ? "新密码至少 6 位" : "密码需 6-20 位，含字母和数字");
    auto hash = hashPassword(next);
    if (!hash) return ApiError{400, "invalid password", "密码无法保存，请换一个"};
    return change([&](store::Session& s) -> Result<json> {
        // Addressed by anonId, so a rename between lookup and write does not matter.
        s.prepare("UPDATE accounts SET password_hash=? WHERE anon_id=?")
            .bind(1, *hash)
            .bind(2, a->anonId)
            .run();
        return json{{"ok", true}};
    });
}

// Replaces logo and title together; an empty value clears its field, so a caller changing one must
// send the other along.
Result<json> Backend::saveProfile(const std::string& anonId, const std::string& logo,
                                  const std::string& title) {
    // The limit counts bytes of the whole data URL, prefix included. rfind with position 0 tests
    // only the start of the text instead of searching all of it.
    if (!logo.empty() && (logo.size() > 4900 || logo.rfind("data:image/", 0) != 0))
        return badRequest("invalid logo", "Logo 需为 4900 字符以内的图片数据");
    if (utf8::length(title) > 5 || utf8::hasControl(title))
        return badRequest("invalid title", "标题最多 5 个字");
    if (words_.hits(title)) return badRequest("title_blocked", "标题包含不当内容，请修改");
    return change([&](store::Session& s) -> Result<json> {
        // Creates the row if the installation has none yet, since the UPDATE below would otherwise
        // match nothing.
        ensureAccount(s, anonId);
        s.prepare("UPDATE accounts SET profile_logo=?, profile_title=? WHERE anon_id=?")
            .bind(1, logo)
            .bind(2, title)
            .bind(3, anonId)
            .run();
        return json{{"ok", true}};
    });
}

Result<json> Backend::setPersonalize(const std::string& anonId, bool on) {
    return change([&](store::Session& s) -> Result<json> {
        ensureAccount(s, anonId);
        // The switch is stored as 0 or 1, and find reads any non-zero value as on.
        s.prepare("UPDATE accounts SET personal_rec=? WHERE anon_id=?")
            .bind(1, int64_t{on})
            .bind(2, anonId)
            .run();
        return json{{"ok", true}, {"personalRec", on}};
    });
}

Result<json> Backend::deleteAccount(const std::string& anonId, const std::string& /*username*/) {
    // The identifier alone names the account. The user name the installation remembers may be stale (renamed
    // on another device), and the installation wipes itself whatever we answer, so refusing here would leave
    // the account and its data behind while the user is told they are gone. Deleting again answers ok.
    return change([&](store::Session& s) -> Result<json> {
        // Dependent rows go before the account row, an order that also holds where foreign keys
        // refer to accounts. All statements share one session, so the account and its data go in
        // the same write.
        for (const char* sql :
             {"DELETE FROM cloud_data WHERE anon_id=?", "DELETE FROM feedback WHERE anon_id=?",
              "DELETE FROM votes WHERE anon_id=?", "DELETE FROM growth_log WHERE anon_id=?",
              "DELETE FROM accounts WHERE anon_id=?"})
            s.prepare(sql).bind(1, anonId).run();
        // The tombstone: other devices signed in to this account learn at their next call that it ended,
        // and none of them can store anything under the identifier again.
        s.prepare("INSERT INTO deleted_accounts(anon_id,deleted_at) VALUES(?,?) ON CONFLICT DO NOTHING")
            .bind(1, anonId)
            .bind(2, clock_())
            .run();
        // Repeating the call deletes nothing more and leaves the first deletion time in place. An
        // identifier that never had an account gets a tombstone as well.
        return json{{"ok", true}};
    });
}

}  // namespace lumora::domain
