#include "platform/base/EventLog.h"
#include "platform/base/Files.h"
#include "platform/base/Trace.h"
#include "platform/base/UserDefaults.h"

#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace base;

namespace {

// The shared test main gives each test program a fresh BOOKLOOM_HOME.
std::string freshFolder(const std::string& name) {
    return Files::appendComponent(std::getenv("BOOKLOOM_HOME"), "defaults-test-" + name);
}

// Drops the memory and loads the file again, as a new process would.
void reload(const std::string& folder) { UserDefaults::resetForTests(folder); }

} // namespace

TEST(UserDefaults, RoundTripKeepsTypesAndOrder) {
    std::string folder = freshFolder("roundtrip");
    UserDefaults::resetForTests(folder);
    auto& d = UserDefaults::standard();
    d.set("curBookIndex", "0");
    d.set("SStaticFontSize", 18);
    d.set("flag", true);
    d.set("ratio", 2.0);
    d.set("tiny", 1e-7);
    d.set("page-7", Value(Value::Array{12.5, 40}));
    d.set("StaticTimerInfo", Value(Value::Dict{{"date", Value::date(1388534400.25)}, {"count", 3}}));
    d.set("blob", Value::data({0, 255, 10, 13, 'a'}));
    d.set("$date", "a key that looks like a marker");
    d.set("nested", Value(Value::Dict{{"$data", 1}, {"$$x", 2}, {"plain", Value(Value::Dict{})}}));
    d.set("text", "caf\xC3\xA9 \"quoted\"\n");
    Value before = d.snapshot();
    ASSERT_TRUE(d.synchronize());

    reload(folder);
    Value after = d.snapshot();
    EXPECT_EQ(after.keys(), before.keys());
    for (const std::string& key : before.keys()) {
        SCOPED_TRACE(key);
        EXPECT_EQ(after.get(key).kind(), before.get(key).kind());
        EXPECT_EQ(after.get(key), before.get(key));
    }
    EXPECT_EQ(d.get("curBookIndex").kind(), Value::Kind::String);
    EXPECT_EQ(d.get("ratio").kind(), Value::Kind::Real);
    EXPECT_EQ(d.get("StaticTimerInfo").get("date").kind(), Value::Kind::Date);
    EXPECT_EQ(d.get("nested").keys(), (std::vector<std::string>{"$data", "$$x", "plain"}));

    // The same key changes type later: text first, an int afterwards.
    d.set("curBookIndex", 2);
    ASSERT_TRUE(d.synchronize());
    reload(folder);
    EXPECT_EQ(d.get("curBookIndex").kind(), Value::Kind::Int);
    EXPECT_EQ(d.get("curBookIndex").asInt(), 2);

    // Reals are written with "." or an exponent so they read back as reals.
    auto text = Files::readText(Files::appendComponent(folder, "defaults.json"));
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("\"ratio\": 2.0"), std::string::npos) << *text;
    EXPECT_NE(text->find("\"$$date\""), std::string::npos) << *text;
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

namespace {
struct Thing : Object {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    Thing() = default;
};
} // namespace

TEST(UserDefaults, EmptyKeysObjectsAndRemoval) {
    std::string folder = freshFolder("keys");
    UserDefaults::resetForTests(folder);
    auto& d = UserDefaults::standard();
    std::vector<std::string> traces;
    setTraceSink([&](const TraceRecord& r) { traces.push_back(r.message); });
    auto thing = make<Thing>();
    d.set("", 5);
    d.set("sender", Value::object(thing));
    d.set("a", 1);
    d.set("b", 2);
    d.remove("a");
    d.set("b", nullptr);
    EXPECT_EQ(d.snapshot().size(), 0u);
    EXPECT_TRUE(d.get("").isNull());
    EXPECT_EQ(traces.size(), 2u);
}

TEST(UserDefaults, AnInterruptedSaveLeavesTheOldFile) {
    std::string folder = freshFolder("interrupted");
    UserDefaults::resetForTests(folder);
    auto& d = UserDefaults::standard();
    d.set("offset", Value(Value::Array{1, 2}));
    ASSERT_TRUE(d.synchronize());
    std::string file = d.filePath();
    auto old = Files::readBytes(file);
    ASSERT_TRUE(old);

    d.set("offset", Value(Value::Array{3, 4}));
    d.set("more", "data");
    bool reachedRename = false;
    Files::setBeforeRenameHookForTests([&](const std::string& path) {
        reachedRename = true;
        EXPECT_EQ(path, file);
        // The new content is fully written beside the old file by now.
        EXPECT_GE(Files::list(folder).size(), 2u);
        return false;   // the process "stops" here
    });
    EXPECT_FALSE(d.synchronize());
    Files::setBeforeRenameHookForTests(nullptr);
    EXPECT_TRUE(reachedRename);
    EXPECT_EQ(Files::readBytes(file), old);
    EXPECT_EQ(Files::list(folder), (std::vector<std::string>{"defaults.json"})) << "no temporary left";

    reload(folder);
    EXPECT_EQ(d.get("offset"), Value(Value::Array{1, 2}));
    EXPECT_TRUE(d.get("more").isNull());
}

TEST(UserDefaults, ADamagedFileIsSetAsideNotOverwritten) {
    struct Case {
        const char* name;
        std::string content;
    };
    const Case cases[] = {
        {"garbage", "{\"SStaticFontSize\": 18,,, oops"},
        {"not an object", "[1, 2, 3]"},
        {"binary", std::string("\x00\xFF\xFE", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string folder = freshFolder(std::string("damaged-") + c.name);
        ASSERT_TRUE(Files::createDirectories(folder));
        std::string file = Files::appendComponent(folder, "defaults.json");
        ASSERT_TRUE(Files::writeAtomic(file, c.content));
        UserDefaults::resetForTests(folder);
        std::vector<std::string> traces;
        setTraceSink([&](const TraceRecord& r) { traces.push_back(r.message); });
        auto& d = UserDefaults::standard();
        EXPECT_TRUE(d.get("SStaticFontSize").isNull());
        EXPECT_EQ(traces.size(), 1u);
        // Nothing is touched until the first save.
        EXPECT_EQ(Files::readText(file), c.content);
        d.set("SStaticFontSize", 20);
        ASSERT_TRUE(d.synchronize());
        EXPECT_EQ(Files::readText(file + ".bad"), c.content);
        reload(folder);
        EXPECT_EQ(d.get("SStaticFontSize").asInt(), 20);
        setTraceSink({});
    }
}

// A read that fails for a passing reason (here: no descriptor left) is no
// damage: the good file stays where it is, saves answer false and keep
// their changes, and once the file reads again every key is kept.
TEST(UserDefaults, AFileThatCannotBeReadNowIsNeitherSetAsideNorOverwritten) {
    const std::string folder = freshFolder("unreadable-now");
    {
        auto store = UserDefaults::openForTests(folder);
        for (int i = 0; i < 50; ++i) store->set("key" + std::to_string(i), i);
        ASSERT_TRUE(store->synchronize());
    }
    const std::string file = Files::appendComponent(folder, "defaults.json");
    const auto before = Files::readBytes(file);
    ASSERT_TRUE(before);
    // A process that has used up its descriptors but the one a save locks
    // the folder with: it loads the store, changes one key and saves, then
    // saves again once it has descriptors again.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const struct rlimit few = {256, 256};
        if (::setrlimit(RLIMIT_NOFILE, &few) != 0) ::_exit(10);
        std::vector<int> fillers;
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) fillers.push_back(fd);
        if (errno != EMFILE || fillers.empty()) ::_exit(11);
        ::close(fillers.back());
        fillers.pop_back();
        auto store = UserDefaults::openForTests(folder);
        store->set("changed", "yes");
        const bool savedWithout = store->synchronize();
        const bool setAside = Files::exists(file + ".bad");
        for (int fd : fillers) ::close(fd);
        const bool savedWith = store->synchronize();
        ::_exit(savedWithout ? 1 : setAside ? 2 : !savedWith ? 3 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: saved without reading, 2: set aside, 3: not saved later";
    EXPECT_FALSE(Files::exists(file + ".bad"));
    const Value stored = UserDefaults::openForTests(folder)->snapshot();
    EXPECT_EQ(stored.dictItems().size(), 51u);
    EXPECT_EQ(stored.get("key49").asInt(), 49);
    EXPECT_EQ(stored.get("changed").asString(), std::optional<std::string>("yes"));
}

TEST(UserDefaults, MissingFileIsAnEmptyStoreAndResetRepointsTheFolder) {
    std::string folder = freshFolder("missing");
    UserDefaults::resetForTests(folder);
    auto& d = UserDefaults::standard();
    EXPECT_EQ(d.snapshot().size(), 0u);
    EXPECT_EQ(d.filePath(), Files::appendComponent(folder, "defaults.json"));
    d.set("k", 1);
    UserDefaults::resetForTests(freshFolder("other"));
    EXPECT_TRUE(d.get("k").isNull()) << "memory cleared, never saved";
}

namespace {

// {"k": [[[ ... ]]]} with `depth` levels in all, the object counted.
std::string nested(int depth) { return "{\"k\": " + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}"; }

Value nestedValue(int levels) {
    Value v(Value::Array{});
    for (int i = 1; i < levels; ++i) v = Value(Value::Array{v});
    return v;
}

// `leaf` inside `arrays` arrays.
Value wrapped(Value leaf, int arrays) {
    for (int i = 0; i < arrays; ++i) leaf = Value(Value::Array{leaf});
    return leaf;
}

} // namespace

TEST(UserDefaults, AFileNestedTooDeepIsSetAsideAsDamaged) {
    struct Case {
        int depth;
        bool damaged;
    };
    const Case cases[] = {{64, false}, {65, true}, {5000, true}, {20000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        std::string folder = freshFolder("deep-" + std::to_string(c.depth));
        ASSERT_TRUE(Files::createDirectories(folder));
        std::string file = Files::appendComponent(folder, "defaults.json");
        const std::string content = nested(c.depth);
        ASSERT_TRUE(Files::writeAtomic(file, content));
        UserDefaults::resetForTests(folder);
        auto& d = UserDefaults::standard();
        EXPECT_EQ(d.get("k").isNull(), c.damaged);
        d.set("SStaticFontSize", 20);
        ASSERT_TRUE(d.synchronize());
        EXPECT_EQ(Files::exists(file + ".bad"), c.damaged);
        if (c.damaged) {
            EXPECT_EQ(Files::readText(file + ".bad"), content);
        }
        reload(folder);
        EXPECT_EQ(d.get("SStaticFontSize").asInt(), 20);
        EXPECT_EQ(d.get("k"), c.damaged ? Value() : nestedValue(c.depth - 1));
    }
}

TEST(UserDefaults, SavesStayCompactAtAnyNesting) {
    std::string folder = freshFolder("compact");
    ASSERT_TRUE(Files::createDirectories(folder));
    std::string file = Files::appendComponent(folder, "defaults.json");
    const std::string content = nested(64);
    ASSERT_TRUE(Files::writeAtomic(file, content));
    UserDefaults::resetForTests(folder);
    auto& d = UserDefaults::standard();
    d.set("date", Value::date(5));
    d.set("list", Value(Value::Array{1, 2.5, "three"}));
    ASSERT_TRUE(d.synchronize());
    auto saved = Files::readText(file);
    ASSERT_TRUE(saved);
    // Each entry on a line of its own, values compact.
    EXPECT_EQ(saved->substr(saved->find("\"date\"")), "\"date\": {\"$date\":5.0},\n  \"list\": [1,2.5,\"three\"]\n}\n");
    EXPECT_LT(saved->size(), content.size() + 80) << *saved;
}

TEST(UserDefaults, ValuesNestedDeeperThanAFileMayBeAreNotStored) {
    std::string folder = freshFolder("deep-values");
    UserDefaults::resetForTests(folder);
    auto& d = UserDefaults::standard();
    std::vector<std::string> traces;
    setTraceSink([&](const TraceRecord& r) { traces.push_back(r.message); });
    // 63 levels below the file's own object; dates and data are written as
    // one more object.
    d.set("deepest", nestedValue(63));
    d.set("data", wrapped(Value::data({1}), 62));
    d.set("too deep", nestedValue(64));
    d.set("date too deep", wrapped(Value::date(1), 63));
    setTraceSink({});
    EXPECT_EQ(traces.size(), 2u);
    EXPECT_EQ(d.snapshot().keys(), (std::vector<std::string>{"deepest", "data"}));
    ASSERT_TRUE(d.synchronize());
    reload(folder);
    EXPECT_EQ(d.get("deepest"), nestedValue(63)) << "what is stored reads back";
    EXPECT_EQ(d.get("data"), wrapped(Value::data({1}), 62));
    EXPECT_FALSE(Files::exists(d.filePath() + ".bad"));
}

TEST(UserDefaults, LoadingRemovesTheTemporariesOfKilledSaves) {
    std::string folder = freshFolder("killed");
    UserDefaults::resetForTests(folder);
    auto& d = UserDefaults::standard();
    d.set("k", 1);
    ASSERT_TRUE(d.synchronize());
    // Saves killed between writing their temporary file and the rename.
    const std::vector<std::string> leftovers = {".defaults.json.tmp-a1B2c3", ".defaults.json.tmp-ZZZZZZ"};
    for (const std::string& name : leftovers) {
        std::string path = Files::appendComponent(folder, name);
        ASSERT_TRUE(Files::writeAtomic(path, std::string("{\"k\": 2}")));
        struct timespec times[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 600, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    ASSERT_EQ(Files::list(folder).size(), 3u);
    reload(folder);
    EXPECT_EQ(d.get("k").asInt(), 1);
    EXPECT_EQ(Files::list(folder), (std::vector<std::string>{"defaults.json"}));
}

// Two hosts on one file: each save merges its own changes into what the file
// holds, so neither erases the other's keys, and a removal by one stays.
TEST(UserDefaults, TwoStoresOnOneFileKeepEachOthersKeys) {
    std::string folder = freshFolder("two-hosts");
    auto first = UserDefaults::openForTests(folder);
    auto second = UserDefaults::openForTests(folder);
    first->set("SStaticFontSize", 18);
    first->set("old-page", Value(Value::Array{5, 6}));
    ASSERT_TRUE(first->synchronize());

    EXPECT_EQ(second->get("old-page"), Value(Value::Array{5, 6}));   // second reads the file now
    first->set("IndesignCollectionArraybook-a", Value(Value::Array{"1", "2"}));
    ASSERT_TRUE(first->synchronize());
    second->set("IndesignCollectionArraybook-b", Value(Value::Array{"3"}));
    second->remove("old-page");
    ASSERT_TRUE(second->synchronize());
    EXPECT_EQ(second->get("IndesignCollectionArraybook-a"), Value(Value::Array{"1", "2"}))
        << "a save takes in what the other store saved";
    ASSERT_TRUE(first->synchronize());   // first exits, with nothing new of its own

    auto third = UserDefaults::openForTests(folder);
    EXPECT_EQ(third->snapshot(), Value(Value::Dict{{"SStaticFontSize", 18},
                                                   {"IndesignCollectionArraybook-a", Value(Value::Array{"1", "2"})},
                                                   {"IndesignCollectionArraybook-b", Value(Value::Array{"3"})}}));

    // Both change one key: the later save wins; a key only read is not written back.
    first->set("SStaticFontSize", 20);
    second->set("SStaticFontSize", 22);
    ASSERT_TRUE(second->synchronize());
    ASSERT_TRUE(first->synchronize());
    second->set("curBookIndex", 1);
    ASSERT_TRUE(second->synchronize());
    auto fourth = UserDefaults::openForTests(folder);
    EXPECT_EQ(fourth->get("SStaticFontSize").asInt(), 20);
    EXPECT_EQ(fourth->get("curBookIndex").asInt(), 1);
}

namespace {

// Holds the store folder's save lock, as another process in the middle of
// its save does.
class HeldSaveLock {
public:
    explicit HeldSaveLock(const std::string& folder) {
        Files::createDirectories(folder);
        fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        locked_ = fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
    }
    ~HeldSaveLock() { release(); }
    bool locked() const { return locked_; }
    void release() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        locked_ = false;
    }

private:
    int fd_ = -1;
    bool locked_ = false;
};

// Sets a save's wait for the lock for one test.
class LockWait {
public:
    explicit LockWait(std::chrono::milliseconds wait) : old_(UserDefaults::setLockWaitForTests(wait)) {}
    ~LockWait() { UserDefaults::setLockWaitForTests(old_); }

private:
    std::chrono::milliseconds old_;
};

// An edit that puts item at the front of a list (a missing value is an
// empty list), and one that takes the first equal item out of it.
UserDefaults::Edit prepend(Value item) {
    return [item](const Value& list) {
        Value::Array items = list.kind() == Value::Kind::Array ? list.arrayItems() : Value::Array{};
        items.insert(items.begin(), item);
        return Value(std::move(items));
    };
}
UserDefaults::Edit takeOut(Value item) {
    return [item](const Value& list) {
        if (list.kind() != Value::Kind::Array) return list;
        Value::Array items = list.arrayItems();
        if (auto it = std::find(items.begin(), items.end(), item); it != items.end()) items.erase(it);
        return Value(std::move(items));
    };
}

} // namespace

// Two hosts edit one list (one book's bookmarks): each save applies only its
// own additions and removals to the list the file holds, so both additions
// stay and a removal by either is kept.
TEST(UserDefaults, UpdatesOfOneListByTwoStoresKeepBothHostsChanges) {
    std::string folder = freshFolder("list-updates");
    const std::string key = "IndesignCollectionArraybook";
    {
        auto setup = UserDefaults::openForTests(folder);
        setup->set(key, Value(Value::Array{"p0", "p9"}));
        ASSERT_TRUE(setup->synchronize());
    }
    auto first = UserDefaults::openForTests(folder);
    auto second = UserDefaults::openForTests(folder);
    ASSERT_EQ(first->get(key), Value(Value::Array{"p0", "p9"}));
    ASSERT_EQ(second->get(key), Value(Value::Array{"p0", "p9"}));   // both loaded before either saves

    first->update(key, prepend("p1"));
    EXPECT_EQ(first->get(key), Value(Value::Array{"p1", "p0", "p9"})) << "an update shows at once";
    ASSERT_TRUE(first->synchronize());
    second->update(key, prepend("p2"));
    second->update(key, takeOut("p9"));
    ASSERT_TRUE(second->synchronize());
    EXPECT_EQ(second->get(key), Value(Value::Array{"p2", "p1", "p0"})) << "the save takes in the other's addition";
    first->update(key, takeOut("p0"));
    ASSERT_TRUE(first->synchronize());

    auto third = UserDefaults::openForTests(folder);
    EXPECT_EQ(third->get(key), Value(Value::Array{"p2", "p1"}));

    // A key replaced whole after an update is written whole; an update after
    // that goes on from the replaced value.
    first->update(key, prepend("lost"));
    first->set(key, Value(Value::Array{"only"}));
    first->update(key, prepend("front"));
    second->update(key, prepend("other"));
    ASSERT_TRUE(second->synchronize());
    ASSERT_TRUE(first->synchronize());
    EXPECT_EQ(UserDefaults::openForTests(folder)->get(key), Value(Value::Array{"front", "only"}));
}

// While another process holds the save lock, a save waits a bounded time,
// then writes nothing, says so, and keeps every change for the next save.
// Nothing planted where a lock file could be (a link, a dangling link, a
// folder) lets a save go ahead without the lock.
TEST(UserDefaults, ASaveNeverGoesAheadWithoutTheLockAndKeepsItsChanges) {
    enum class Plant { None, LinkToFile, DanglingLink, Folder };
    const Plant plants[] = {Plant::None, Plant::LinkToFile, Plant::DanglingLink, Plant::Folder};
    LockWait wait(std::chrono::milliseconds(20));
    int n = 0;
    for (Plant plant : plants) {
        SCOPED_TRACE(n);
        const std::string folder = freshFolder("held-" + std::to_string(n++));
        auto store = UserDefaults::openForTests(folder);
        store->set("kept", 1);
        ASSERT_TRUE(store->synchronize());
        const std::string file = store->filePath();
        const std::string lockName = file + ".lock";
        const std::string elsewhere = freshFolder("elsewhere-" + std::to_string(n)) + ".txt";
        { std::ofstream(elsewhere) << "not a lock"; }
        switch (plant) {
        case Plant::None: break;
        case Plant::LinkToFile: ASSERT_EQ(::symlink(elsewhere.c_str(), lockName.c_str()), 0); break;
        case Plant::DanglingLink: ASSERT_EQ(::symlink((elsewhere + "-gone").c_str(), lockName.c_str()), 0); break;
        case Plant::Folder: ASSERT_TRUE(Files::createDirectories(lockName)); break;
        }
        const auto before = Files::readBytes(file);

        HeldSaveLock other(folder);
        ASSERT_TRUE(other.locked());
        store->set("pending", 2);
        store->update("list", prepend("a"));
        std::vector<std::string> traces;
        setTraceSink([&](const TraceRecord& r) { traces.push_back(r.message); });
        EXPECT_FALSE(store->synchronize()) << "not saved while the lock is held";
        setTraceSink({});
        EXPECT_EQ(Files::readBytes(file), before) << "nothing written";
        ASSERT_EQ(traces.size(), 1u);
        EXPECT_NE(traces[0].find("held the lock"), std::string::npos) << traces[0];
        EXPECT_EQ(store->get("pending").asInt(), 2);

        other.release();
        ASSERT_TRUE(store->synchronize());
        auto fresh = UserDefaults::openForTests(folder);
        EXPECT_EQ(fresh->snapshot(),
                  Value(Value::Dict{{"kept", 1}, {"pending", 2}, {"list", Value(Value::Array{"a"})}}))
            << "the changes waited for the next save";
        EXPECT_EQ(Files::readText(elsewhere), "not a lock");
    }
}

// Two saves at once: while one holds the lock between reading the file and
// replacing it, the other cannot save (it would write a file the first then
// replaces, losing its key); it saves afterwards, and both keys stay.
TEST(UserDefaults, TwoSavesAtOnceLoseNoKey) {
    std::string folder = freshFolder("two-saves");
    LockWait wait(std::chrono::milliseconds(0));
    auto first = UserDefaults::openForTests(folder);
    auto second = UserDefaults::openForTests(folder);
    first->set("first", 1);
    second->set("second", 2);
    int inner = 0;
    bool secondSavedInside = true;
    Files::setBeforeRenameHookForTests([&](const std::string&) {
        if (inner++ == 0) secondSavedInside = second->synchronize();   // first is mid-save here
        return true;
    });
    const bool firstSaved = first->synchronize();
    Files::setBeforeRenameHookForTests(nullptr);
    ASSERT_TRUE(firstSaved);
    EXPECT_FALSE(secondSavedInside) << "a save went ahead while another held the lock";
    ASSERT_TRUE(second->synchronize());
    EXPECT_EQ(UserDefaults::openForTests(folder)->snapshot(), Value(Value::Dict{{"first", 1}, {"second", 2}}));
}

// A lock let go while a save waits for it is taken: the save goes ahead
// within its wait instead of giving up at the first conflict.
TEST(UserDefaults, ALockLetGoWithinTheWaitIsTaken) {
    const std::string folder = freshFolder("let-go");
    LockWait wait(std::chrono::minutes(10));   // far longer than the test runs
    auto store = UserDefaults::openForTests(folder);
    store->set("kept", 1);
    HeldSaveLock other(folder);
    ASSERT_TRUE(other.locked());
    int conflicts = 0;
    UserDefaults::setLockConflictHookForTests([&] {
        if (++conflicts == 3) other.release();   // the other save ends meanwhile
    });
    const bool saved = store->synchronize();
    UserDefaults::setLockConflictHookForTests(nullptr);
    EXPECT_TRUE(saved);
    EXPECT_EQ(conflicts, 3);
    EXPECT_EQ(UserDefaults::openForTests(folder)->get("kept").asInt(), 1);
}

namespace {

std::vector<std::string> pendingFilesOf(const std::string& folder) {
    std::vector<std::string> names;
    for (const std::string& name : Files::list(folder))
        if (name.starts_with("defaults.json.pending-") && !name.ends_with(".bad")) names.push_back(name);
    return names;
}

// Sets the wait of the save before quitting for one test.
class QuitLockWait {
public:
    explicit QuitLockWait(std::chrono::milliseconds wait) : old_(UserDefaults::setQuitLockWaitForTests(wait)) {}
    ~QuitLockWait() { UserDefaults::setQuitLockWaitForTests(old_); }

private:
    std::chrono::milliseconds old_;
};

} // namespace

// The save before quitting waits longer for the lock than other saves.
TEST(UserDefaults, TheSaveBeforeQuittingWaitsLongerForTheLock) {
    const std::string folder = freshFolder("quit-wait");
    LockWait wait(std::chrono::milliseconds(0));
    QuitLockWait quitWait(std::chrono::minutes(10));
    auto store = UserDefaults::openForTests(folder);
    store->set("late", 1);
    HeldSaveLock other(folder);
    EXPECT_FALSE(store->synchronize()) << "an ordinary save gives up";
    UserDefaults::setLockConflictHookForTests([&] { other.release(); });
    const bool saved = store->synchronizeBeforeQuit();
    UserDefaults::setLockConflictHookForTests(nullptr);
    EXPECT_TRUE(saved);
    EXPECT_TRUE(pendingFilesOf(folder).empty()) << "saved, not kept for later";
    EXPECT_EQ(UserDefaults::openForTests(folder)->get("late").asInt(), 1);
}

// Changes that cannot be saved before the process quits (another process
// holds the lock all along) are kept in a file of their own, which the next
// start merges once: set and removed keys, and list edits made again on the
// list as the file holds it then, so another host's changes meanwhile stay.
// A later save wins over what was kept.
TEST(UserDefaults, ChangesNotSavedBeforeQuittingAreKeptForTheNextStart) {
    const std::string folder = freshFolder("kept-at-quit");
    LockWait wait(std::chrono::milliseconds(0));
    QuitLockWait quitWait(std::chrono::milliseconds(0));
    {
        auto setup = UserDefaults::openForTests(folder);
        setup->set("gone", 1);
        setup->set("twice", Value(Value::Array{"x", "x"}));
        setup->set("bookmarks", Value(Value::Array{"p0"}));
        ASSERT_TRUE(setup->synchronize());
    }
    const std::string file = Files::appendComponent(folder, "defaults.json");
    auto quitting = UserDefaults::openForTests(folder);
    auto otherHost = UserDefaults::openForTests(folder);
    ASSERT_EQ(otherHost->get("bookmarks").size(), 1u);
    const auto before = Files::readBytes(file);
    {
        HeldSaveLock held(folder);
        ASSERT_TRUE(held.locked());
        quitting->set("font", 18);
        quitting->remove("gone");
        quitting->update("bookmarks", prepend("p1"));
        quitting->update("twice", takeOut("x"));
        EXPECT_FALSE(quitting->synchronize());
        std::vector<std::string> traces;
        setTraceSink([&](const TraceRecord& r) { traces.push_back(r.message); });
        // Cut short once: nothing half-written is left, the changes stay.
        Files::setBeforeRenameHookForTests([](const std::string&) { return false; });
        EXPECT_FALSE(quitting->synchronizeBeforeQuit());
        Files::setBeforeRenameHookForTests(nullptr);
        EXPECT_TRUE(pendingFilesOf(folder).empty());
        traces.clear();
        EXPECT_TRUE(quitting->synchronizeBeforeQuit());
        setTraceSink({});
        ASSERT_FALSE(traces.empty());
        EXPECT_NE(traces.back().find("kept in"), std::string::npos) << traces.back();
        EXPECT_EQ(pendingFilesOf(folder).size(), 1u);
        EXPECT_EQ(Files::readBytes(file), before) << "the store itself waits";
    }
    // The other host bookmarks p2 on the list as it read it (with p0 only).
    otherHost->update("bookmarks", prepend("p2"));
    // Two starts at once: one of them merges the kept changes, the other
    // finds them merged.
    auto first = UserDefaults::openForTests(folder);
    auto second = UserDefaults::openForTests(folder);
    EXPECT_EQ(first->get("font").asInt(), 18);
    EXPECT_EQ(second->get("font").asInt(), 18);
    EXPECT_TRUE(pendingFilesOf(folder).empty());
    ASSERT_TRUE(otherHost->synchronize());
    const Value merged = UserDefaults::openForTests(folder)->snapshot();
    EXPECT_EQ(merged.get("bookmarks"), Value(Value::Array{"p2", "p1", "p0"}));
    EXPECT_EQ(merged.get("twice"), Value(Value::Array{"x"})) << "one x taken out, once";
    EXPECT_TRUE(merged.get("gone").isNull());
    EXPECT_EQ(merged.get("font").asInt(), 18);

    // A later save of a kept key wins; the kept value never comes back.
    second->set("font", 24);
    ASSERT_TRUE(second->synchronize());
    ASSERT_TRUE(first->synchronize());
    EXPECT_EQ(UserDefaults::openForTests(folder)->get("font").asInt(), 24);
    EXPECT_EQ(UserDefaults::openForTests(folder)->get("twice"), Value(Value::Array{"x"}));
}

// Two list edits of one key kept at quit (two bookmarks added while another
// host held the lock) are made again at the next start as one edit from the
// list as it was before the first: both are listed, in the order they were
// made, at the front. When another host saved its own addition meanwhile,
// the kept additions go in front of it.
TEST(UserDefaults, ListEditsKeptAtQuitAreMadeAgainWholeAndInOrder) {
    struct Case {
        const char* name;
        bool otherSavesFirst;
        Value::Array expected;
    };
    const Case cases[] = {
        {"alone", false, {"p2", "p1", "p0"}},
        {"after-another-host", true, {"p2", "p1", "p9", "p0"}},
    };
    LockWait wait(std::chrono::milliseconds(0));
    QuitLockWait quitWait(std::chrono::milliseconds(0));
    const std::string key = "IndesignCollectionArraybook";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = freshFolder(std::string("kept-edits-") + c.name);
        {
            auto setup = UserDefaults::openForTests(folder);
            setup->set(key, Value(Value::Array{"p0"}));
            ASSERT_TRUE(setup->synchronize());
        }
        auto quitting = UserDefaults::openForTests(folder);
        auto otherHost = UserDefaults::openForTests(folder);
        ASSERT_EQ(quitting->get(key), Value(Value::Array{"p0"}));
        ASSERT_EQ(otherHost->get(key), Value(Value::Array{"p0"}));
        if (c.otherSavesFirst) {
            otherHost->update(key, prepend("p9"));
            ASSERT_TRUE(otherHost->synchronize());
        }
        {
            HeldSaveLock held(folder);
            ASSERT_TRUE(held.locked());
            quitting->update(key, prepend("p1"));
            quitting->update(key, prepend("p2"));
            ASSERT_TRUE(quitting->synchronizeBeforeQuit());
            ASSERT_EQ(pendingFilesOf(folder).size(), 1u) << "kept, not saved";
        }
        auto next = UserDefaults::openForTests(folder);
        EXPECT_EQ(next->get(key), Value(c.expected)) << next->get(key).debugString();
        EXPECT_TRUE(pendingFilesOf(folder).empty());
        EXPECT_EQ(UserDefaults::openForTests(folder)->get(key), Value(c.expected)) << "as saved";
    }
}

namespace {

// Makes a file, or a link itself, ten minutes old.
void backdate(const std::string& path) {
    struct timespec times[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 600, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

} // namespace

// A quit killed while it wrote its kept changes leaves the temporary of a
// name no later write uses again; loading the store removes it once it is
// old and no live writer holds it. Young, held and otherwise named files,
// and a link, stay.
TEST(UserDefaults, LoadingRemovesTheTemporariesOfQuitsKilledWhileKeeping) {
    const std::string folder = freshFolder("killed-keeping");
    ASSERT_TRUE(Files::createDirectories(folder));
    const std::string kept = "defaults.json.pending-00000000001765000000-4242";
    struct Case {
        std::string name;
        bool old;
        bool gone;
    };
    const Case cases[] = {
        {"." + kept + ".tmp-a1B2c3", true, true},
        {"." + kept + ".tmp-ZZZZZZ", true, true},
        {"." + kept + ".tmp-Young1", false, false},   // being written now
        {"." + kept + ".tmp-Held12", true, false},    // its writer lives
        {"." + kept + ".tmp-a1B2", true, false},
        {"." + kept + ".tmp-a1B2c3.x", true, false},
        {kept + ".tmp-a1B2c3", true, false},
        {".defaults.json.pending-1765000000-4242.tmp-a1B2c3", true, false},
        {".settings.json.pending-00000000001765000000-4242.tmp-a1B2c3", true, false},
        {".notes.tmp-a1B2c3", true, false},
    };
    for (const Case& c : cases) {
        { std::ofstream(Files::appendComponent(folder, c.name)) << "{\"set\": {\"k\": 2}}"; }
        if (c.old) backdate(Files::appendComponent(folder, c.name));
    }
    const std::string elsewhere = freshFolder("killed-keeping-target");
    { std::ofstream(elsewhere) << "keep"; }
    backdate(elsewhere);
    const std::string link = "." + kept + ".tmp-Lnk123";
    ASSERT_EQ(::symlink(elsewhere.c_str(), Files::appendComponent(folder, link).c_str()), 0);
    backdate(Files::appendComponent(folder, link));
    const int held = ::open(Files::appendComponent(folder, "." + kept + ".tmp-Held12").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    EXPECT_TRUE(UserDefaults::openForTests(folder)->snapshot().dictItems().empty()) << "nothing merged from them";
    ::close(held);
    std::vector<std::string> expected = {link};
    for (const Case& c : cases)
        if (!c.gone) expected.push_back(c.name);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Files::list(folder), expected);
    EXPECT_EQ(Files::readText(elsewhere), "keep");

    // Once its writer is gone, the held one goes at the next load.
    UserDefaults::openForTests(folder)->snapshot();
    EXPECT_FALSE(Files::exists(Files::appendComponent(folder, "." + kept + ".tmp-Held12")));
}

namespace {

// Sets the largest file a load reads for one test.
class ReadBound {
public:
    explicit ReadBound(std::size_t bytes) : old_(UserDefaults::setReadBoundForTests(bytes)) {}
    ~ReadBound() { UserDefaults::setReadBoundForTests(old_); }

private:
    std::size_t old_;
};

std::vector<std::string> setAsideFilesOf(const std::string& folder) {
    std::vector<std::string> names;
    for (const std::string& name : Files::list(folder))
        if (name.ends_with(".bad")) names.push_back(name);
    return names;
}

} // namespace

// Kept changes each smaller than a load reads but too large together: the
// next start merges what fits and sets aside, alone, a kept file whose
// merge would make the store larger than a load reads, as it does one larger
// than any store. The store is never written past what its load reads, so
// it is never taken for damaged and every key it had stays. (The bound is
// made small here; it is 512 MiB.)
TEST(UserDefaults, KeptChangesTooLargeForTheStoreAreSetAsideAndTheStoreStays) {
    const std::string folder = freshFolder("huge-kept");
    LockWait wait(std::chrono::milliseconds(0));
    QuitLockWait quitWait(std::chrono::milliseconds(0));
    ReadBound bound(4096);
    {
        auto setup = UserDefaults::openForTests(folder);
        setup->set("SStaticFontSize", 18);
        setup->set("IndesignCollectionArraybook", Value(Value::Array{"p0"}));
        ASSERT_TRUE(setup->synchronize());
    }
    {
        HeldSaveLock held(folder);
        ASSERT_TRUE(held.locked());
        for (const char* note : {"note-a", "note-b"}) {
            auto quitting = UserDefaults::openForTests(folder);
            quitting->set(note, std::string(2500, note[5]));
            ASSERT_TRUE(quitting->synchronizeBeforeQuit()) << note;
        }
        // Too large to be kept at all: not written.
        auto quitting = UserDefaults::openForTests(folder);
        quitting->set("too-large", std::string(5000, 't'));
        EXPECT_FALSE(quitting->synchronizeBeforeQuit());
    }
    // Named as kept before both quits: a kept file larger than any store.
    const std::string huge = Files::appendComponent(folder, "defaults.json.pending-00000000000000000001-1");
    ASSERT_TRUE(Files::writeAtomic(huge, "{\"set\": {\"huge\": \"" + std::string(5000, 'h') + "\"}}"));
    const std::vector<std::string> kept = pendingFilesOf(folder);
    ASSERT_EQ(kept.size(), 3u);
    ASSERT_EQ(Files::appendComponent(folder, kept[0]), huge);
    for (const std::string& name : {kept[1], kept[2]}) {
        auto size = Files::readBytes(Files::appendComponent(folder, name))->size();
        EXPECT_GT(size, 2500u);
        EXPECT_LE(size, 4096u) << "each kept file is one a load reads";
    }

    auto next = UserDefaults::openForTests(folder);
    const Value merged = next->snapshot();
    EXPECT_EQ(merged, Value(Value::Dict{{"SStaticFontSize", 18},
                                        {"IndesignCollectionArraybook", Value(Value::Array{"p0"})},
                                        {"note-a", std::string(2500, 'a')}}))
        << "the store's keys and the kept changes that fit";
    EXPECT_TRUE(pendingFilesOf(folder).empty());
    EXPECT_EQ(setAsideFilesOf(folder), (std::vector<std::string>{kept[0] + ".bad", kept[2] + ".bad"}))
        << "the huge one and the one that did not fit, each alone";
    const auto written = Files::readBytes(next->filePath());
    ASSERT_TRUE(written);
    EXPECT_LE(written->size(), 4096u);
    EXPECT_EQ(UserDefaults::openForTests(folder)->snapshot(), merged) << "the next load reads it whole";

    // A save of this process's own changes past the bound writes nothing;
    // the changes wait, and go once they fit.
    next->set("too-large", std::string(2000, 't'));
    EXPECT_FALSE(next->synchronize());
    EXPECT_EQ(Files::readBytes(next->filePath()), written);
    EXPECT_EQ(UserDefaults::openForTests(folder)->snapshot(), merged);
    next->set("too-large", std::string(100, 't'));
    EXPECT_TRUE(next->synchronize());
    EXPECT_EQ(UserDefaults::openForTests(folder)->get("too-large"), Value(std::string(100, 't')));
    EXPECT_EQ(UserDefaults::openForTests(folder)->get("SStaticFontSize").asInt(), 18);
    EXPECT_FALSE(Files::exists(next->filePath() + ".bad"));
}

// The bound a save refuses and the one a load accepts are the same: a store
// of exactly the bound is written, and read back whole at the next load (not
// set aside as damaged); one byte more is not written.
TEST(UserDefaults, AStoreOfExactlyTheReadBoundIsSavedAndReadBack) {
    const std::string folder = freshFolder("exact-bound");
    auto probe = UserDefaults::openForTests(folder);
    probe->set("note", std::string(100, 'n'));
    ASSERT_TRUE(probe->synchronize());
    const std::size_t overhead = Files::readBytes(probe->filePath())->size() - 100;

    const std::size_t limit = 4096;
    ReadBound bound(limit);
    auto d = UserDefaults::openForTests(folder);
    const Value atBound(std::string(limit - overhead, 'n'));
    d->set("note", atBound);
    ASSERT_TRUE(d->synchronize());
    ASSERT_EQ(Files::readBytes(d->filePath())->size(), limit);
    EXPECT_EQ(UserDefaults::openForTests(folder)->get("note"), atBound);
    EXPECT_FALSE(Files::exists(d->filePath() + ".bad"));

    d->set("note", std::string(limit - overhead + 1, 'n'));
    EXPECT_FALSE(d->synchronize());
    EXPECT_EQ(Files::readBytes(d->filePath())->size(), limit);
    EXPECT_EQ(UserDefaults::openForTests(folder)->get("note"), atBound);
}

// A save that cannot write this process's changes (a full disk here) says
// so once, in the event log by the file's name and to the handler by its
// path, with why and what became of the changes; the file stays as it was.
// A save with nothing of this process's to write says nothing, at quit too.
TEST(UserDefaults, EachSaveThatCannotWriteTheChangesSaysSoOnce) {
    const std::string folder = freshFolder("not-saved");
    {
        auto setup = UserDefaults::openForTests(folder);
        setup->set("SStaticFontSize", 18);
        ASSERT_TRUE(setup->synchronize());
    }
    const std::string file = Files::appendComponent(folder, "defaults.json");
    const auto before = Files::readBytes(file);
    std::vector<std::string> log, said;
    setEventLogSink([&log](const std::string& line) { log.push_back(line.substr(line.find(' ') + 1)); });
    UserDefaults::setSaveFailureHandler([&said](const std::string& message) { said.push_back(message); });
    // Which writes find the disk full: the store's, and the kept changes'.
    bool storeFull = true, keptFull = true;
    Files::setBeforeRenameHookForTests([&](const std::string& path) {
        errno = ENOSPC;
        return !(path == file ? storeFull : keptFull);
    });
    const std::string why = " (it cannot be written: " + std::string(std::strerror(ENOSPC)) + ")";

    struct Case {
        const char* what;
        bool beforeQuit, storeFull, keptFull, setFirst;
        bool answer;
        std::string after;   // "" when nothing is said
    };
    const Case cases[] = {
        {"a save", false, true, true, true, false, "; the changes wait for the next save"},
        {"a save with nothing to write", false, true, true, false, false, ""},
        {"the save before quitting, kept", true, true, false, true, true,
         "; the changes are kept beside it for the next start"},
        {"the save before quitting, lost", true, true, true, true, false,
         "; the changes are lost, they cannot be kept beside it: " + std::string(std::strerror(ENOSPC))},
        // A run that changed no setting has nothing to keep or lose.
        {"the save before quitting with nothing to write", true, true, true, false, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto d = UserDefaults::openForTests(folder);
        if (c.setFirst) d->set("IndesignCollectionArraybook", Value(Value::Array{"p3"}));
        storeFull = c.storeFull;
        keptFull = c.keptFull;
        log.clear();
        said.clear();
        EXPECT_EQ(c.beforeQuit ? d->synchronizeBeforeQuit() : d->synchronize(), c.answer);
        if (c.after.empty()) {
            EXPECT_TRUE(said.empty()) << said.front();
            EXPECT_TRUE(log.empty()) << log.front();
        } else {
            EXPECT_EQ(said, (std::vector<std::string>{"the settings were not saved to " + file + why + c.after}));
            EXPECT_EQ(log, (std::vector<std::string>{"defaults not saved defaults.json" + why + c.after}));
        }
        EXPECT_EQ(Files::readBytes(file), before);
    }
    Files::setBeforeRenameHookForTests(nullptr);
    UserDefaults::setSaveFailureHandler({});
    setEventLogSink({});
}
