// A child process saves a profile over and over and is killed at a random moment; the profile
// must then load, whole (its progress file and its screen-set copy from the same save), never
// older than the last save the child finished, and never re-created. The short form runs in
// CTest; LUMORA_SAVE_CRASH_KILLS=1000 runs the long one and prints its figures.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <random>
#include <thread>

#include "tests/world/profile_fixture.h"

namespace fs = std::filesystem;

namespace {

int KillCount() {
    const char* value = std::getenv("LUMORA_SAVE_CRASH_KILLS");
    const int count = value != nullptr ? std::atoi(value) : 0;
    return count > 0 ? count : 25;
}

// The child: saves the profile with a rising counter in both files, reporting each finished
// save on `ackFd`, until it is killed.
[[noreturn]] void SaveUntilKilled(int first, int ackFd) {
    TProfile& p = *CurrentProfile();
    for (int i = first;; ++i) {
        p.currPoints = i;
        level.item[0].variable[0].floatValue = static_cast<float>(i);
        KeepScreenSetCopy(p, HALL);
        if (ProfileEngine().SaveCurrentProfile()) {
            if (::write(ackFd, &i, sizeof i) != sizeof i) ::_exit(3);
        }
    }
}

// The last counter the child reported; -1 when it finished no save.
int LastAck(int readFd) {
    int last = -1;
    int value = 0;
    while (::read(readFd, &value, sizeof value) == sizeof value) last = value;
    return last;
}

}  // namespace

using ProfileCrash = ProfileFolderTest;

TEST_F(ProfileCrash, AKilledSaveNeverCostsMoreThanThatSave) {
    PlayAndSave("Crash", 0);
    const int kills = KillCount();
    std::mt19937 random(20261215);
    std::uniform_int_distribution<int> delayUs(1000, 250000);
    int loaded = 0;
    int fromCurrent = 0, fromBackup = 0, finishedSaves = 0;
    for (int k = 0; k < kills; ++k) {
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeFds[0]);
            SaveUntilKilled(loaded + 1, pipeFds[1]);
        }
        ::close(pipeFds[1]);
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child stopped by itself";
        const int acked = LastAck(pipeFds[0]);
        ::close(pipeFds[0]);
        if (acked >= 0) finishedSaves += acked - loaded;

        const TProfileFolderReport report = InspectProfileFolder(Folder("Crash"), "Crash", true);
        ASSERT_TRUE(report.choice == TLoadChoice::Current || report.choice == TLoadChoice::Backup)
            << "kill " << k << ": current " << report.currentError << "; backup "
            << report.backupError;
        (report.choice == TLoadChoice::Current ? fromCurrent : fromBackup) += 1;
        ResetProfileEngine();
        ASSERT_TRUE(ProfileEngine().LoadProfile("Crash", true)) << "kill " << k;
        const int now = CurrentProfile()->currPoints;
        EXPECT_GE(now, std::max(acked, loaded)) << "kill " << k << ": an older save came back";
        // Both files are from the same save.
        TLevelCoreStuff copy;
        ASSERT_TRUE(ReadScreenSetFile(Folder("Crash") / "hall.level", copy)) << "kill " << k;
        ASSERT_EQ(static_cast<int>(copy.item[0].variable[0].floatValue), now) << "kill " << k;
        loaded = now;
        for (const fs::directory_entry& e : fs::directory_iterator(Folder("Crash"))) {
            ASSERT_FALSE(e.path().filename().string().starts_with("unreadable-"))
                << "kill " << k << ": the profile was re-created";
        }
    }
    std::cout << "crash test: " << kills << " kills, " << finishedSaves
              << " saves finished, loaded the current save " << fromCurrent
              << " times and the backup " << fromBackup << " times\n";
}
