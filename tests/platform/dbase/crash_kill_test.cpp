// A writer killed at random instants while it posts, edits, deletes, creates tables and moves rows: after
// every kill the tables must open, their indexes must agree with their rows, and every change the writer
// had seen completed must be there.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "batch_move.h"
#include "create_table.h"
#include "table.h"
#include "test_support.h"

namespace dbase {
namespace {

using test::ScratchDir;

std::string memoText(int num, int version, int length) {
    std::string s = "memo " + std::to_string(num) + " v" + std::to_string(version) + " ";
    s.resize(size_t(length), 'a' + char(num % 26));
    return s;
}

void createBook(const std::string& path) {
    createTable(
        path,
        {numberField("NUMDESTI", 10), textField("DESTINATAI", 40), numberField("VERSION", 6),
         numberField("LONGUEUR", 6), memoField("NOTES")},
        {{"NUMDESTI", "NUMDESTI", true}, {"NOM", "DESTINATAI"}, {"VERSION", "VERSION", false, false, true}});
}

void say(int fd, const std::string& line) {
    std::string l = line + "\n";
    ssize_t ignored = write(fd, l.data(), l.size());
    (void)ignored;
}

// The writer: runs until killed, telling the parent what it begins and what it has finished.
[[noreturn]] void writer(const ScratchDir& dir, int fd, unsigned seed) {
    std::mt19937 rng(seed);
    try {
        Table t;
        t.setTableName(dir.file("book.dbf"));
        t.setIndexName("NUMDESTI");
        t.open();
        int next = 1;
        t.last();
        if (t.recNo()) next = std::stoi(t.value("NUMDESTI")) + 1;
        for (;;) {
            int op = int(rng() % 100);
            if (op < 55 || t.isEmpty()) {
                int len = 20 + int(rng() % 1500);
                say(fd, "B I " + std::to_string(next));
                t.insert();
                t.setValue("NUMDESTI", std::to_string(next));
                t.setValue("DESTINATAI", "Nom " + std::to_string(rng() % 1000));
                t.setValue("VERSION", "0");
                t.setValue("LONGUEUR", std::to_string(len));
                t.setValue("NOTES", memoText(next, 0, len));
                t.post();
                say(fd, "A");
                ++next;
            } else if (op < 80) {
                int target = 1 + int(rng() % unsigned(next));
                if (!t.findKey(std::to_string(target))) continue;
                int v = std::stoi(t.value("VERSION")) + 1;
                int len = 20 + int(rng() % 3000);
                say(fd, "B E " + std::to_string(target) + " " + std::to_string(v));
                t.setValue("VERSION", std::to_string(v));
                t.setValue("LONGUEUR", std::to_string(len));
                t.setValue("NOTES", memoText(target, v, len));
                t.post();
                say(fd, "A");
            } else if (op < 92) {
                int target = 1 + int(rng() % unsigned(next));
                if (!t.findKey(std::to_string(target))) continue;
                say(fd, "B D " + std::to_string(target));
                t.remove();
                say(fd, "A");
            } else if (op < 96) {
                say(fd, "B M");
                Table copy;
                copy.setTableName(dir.file("copie.dbf"));
                copy.open();
                batchMove(t, copy, {});
                say(fd, "A");
            } else {
                say(fd, "B C");
                createTable(dir.file("neuve.dbf"), {textField("A", 10), memoField("M")}, {{"A", "A"}});
                Table n;
                n.setTableName(dir.file("neuve.dbf"));
                n.open();
                n.insert();
                n.setValue("A", "x");
                n.setValue("M", "y");
                n.post();
                say(fd, "A");
            }
        }
    } catch (const std::exception& e) {
        say(fd, std::string("X ") + e.what());
    }
    _exit(3);
}

struct Expected {
    std::map<int, int> rows;  // NUMDESTI -> version known done
};

TEST(CrashTest, KilledWriterNeverLeavesABrokenTable) {
    ScratchDir dir;
    createBook(dir.file("book.dbf"));
    createTable(dir.file("copie.dbf"),
                {numberField("NUMDESTI", 10), textField("DESTINATAI", 40), numberField("VERSION", 6),
                 numberField("LONGUEUR", 6), memoField("NOTES")},
                {{"NUMDESTI", "NUMDESTI"}, {"NOM", "DESTINATAI"}});
    Expected model;
    std::mt19937 rng(20261218);
    const int rounds = 60;
    for (int round = 0; round < rounds; ++round) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            writer(dir, fds[1], unsigned(round) * 7919u + 1u);
        }
        close(fds[1]);
        usleep(useconds_t(500 + rng() % 30000));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);

        std::string log;
        char buf[4096];
        ssize_t n;
        while ((n = read(fds[0], buf, sizeof buf)) > 0) log.append(buf, size_t(n));
        close(fds[0]);

        // Replay what the writer finished; keep aside what it had begun.
        std::istringstream lines(log);
        std::string line, pending;
        while (std::getline(lines, line)) {
            ASSERT_NE(line[0], 'X') << "writer failed: " << line;
            if (line[0] == 'B') {
                pending = line;
            } else if (line == "A") {
                std::istringstream p(pending.substr(2));
                char op;
                p >> op;
                int num = 0, v = 0;
                if (op == 'I') p >> num, model.rows[num] = 0;
                if (op == 'E') p >> num >> v, model.rows[num] = v;
                if (op == 'D') p >> num, model.rows.erase(num);
                pending.clear();
            }
        }

        // Every table opens; the book holds exactly what was done, give or take the change in flight.
        Table t;
        t.setTableName(dir.file("book.dbf"));
        t.setIndexName("NUMDESTI");
        ASSERT_NO_THROW(t.open()) << "round " << round;
        std::map<int, int> found;
        for (t.first(); !t.eof(); t.next()) {
            int num = std::stoi(t.value("NUMDESTI"));
            int v = std::stoi(t.value("VERSION"));
            ASSERT_EQ(t.value("NOTES"), memoText(num, v, std::stoi(t.value("LONGUEUR"))))
                << "round " << round;
            found[num] = v;
        }
        std::istringstream p(pending.size() > 2 ? pending.substr(2) : std::string());
        char op = 0;
        int inFlight = -1, inFlightVersion = -1;
        p >> op >> inFlight >> inFlightVersion;
        for (const auto& [num, v] : model.rows) {
            if (num == inFlight && op == 'D') continue;
            ASSERT_TRUE(found.count(num)) << "row " << num << " lost in round " << round;
            if (num == inFlight && op == 'E')
                ASSERT_TRUE(found[num] == v || found[num] == inFlightVersion);
            else
                ASSERT_EQ(found[num], v) << "row " << num << " in round " << round;
        }
        for (const auto& [num, v] : found)
            ASSERT_TRUE(model.rows.count(num) || (num == inFlight && op == 'I'))
                << "row " << num << " came back";
        model.rows = found;
        t.close();
        ASSERT_TRUE(checkTable(dir.file("book.dbf")).empty()) << "round " << round;

        for (const char* other : {"copie.dbf", "neuve.dbf"}) {
            if (!std::filesystem::exists(dir.file(other))) continue;
            Table o;
            o.setTableName(dir.file(other));
            ASSERT_NO_THROW(o.open()) << other << " round " << round;
            for (o.first(); !o.eof(); o.next()) o.value(o.fieldCount() - 1);
            o.close();
            ASSERT_TRUE(checkTable(dir.file(other)).empty()) << other << " round " << round;
        }
    }
    EXPECT_FALSE(model.rows.empty());
}

}  // namespace
}  // namespace dbase
