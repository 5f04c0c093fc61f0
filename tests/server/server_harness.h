// Runs the real tgserver program for the tests: its operator commands and a
// server process on a port the system chose, with its log in a file. Every
// tgserver started here runs in the test's own root (TOLLGAR_ROOT set to
// platform::root_dir(): the test's TempRoot), so that nothing it or its
// engine writes under the fixed folders lands outside the test's folder.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace servertest {

struct ToolResult {
    int status = -1;  // exit code, or -1 when it did not exit normally
    std::string out;
    std::string err;
};

// Runs tgserver with the arguments and waits for it to end, at most 60 s of
// the machine's time (below a test's own limit, so that a command that never
// ends fails its test instead of outliving it): then it is killed and reaped,
// the status is -1 and err says so.
ToolResult run_tool(const std::vector<std::string>& args);

// The arguments of a launch, stop or send that gives no --node-wait, with
// a node wait far longer than a loaded machine takes to hand a connected
// node its record (and within run_tool's bound): for a test that expects
// the node to take it, whose wait then ends at that event, not at a time.
// Any other command's as they are.
std::vector<std::string> waiting_for_the_node(std::vector<std::string> args);

// The rows of a library table (t_<key>) of the database whose record holds
// the text anywhere; -1 when the file or table cannot be read.
int rows_holding(const std::string& db, const char* table, const std::string& text);

// Whether a server loop has taken every byte its clients sent, has nothing
// on its way to them, and sleeps in its wait: what it has not answered (a
// held poll, an answer that waits for a commit) it holds until a record, a
// commit or the hold's end wakes it. The loop runs on thread loop_thread of
// process (0: this process) and serves port. Read from the system's TCP
// table and the thread's wait channel (/proc), so the server needs no hook
// for it.
bool server_quiet(pid_t process, pid_t loop_thread, int port);
// Whether the loop thread sleeps in its wait (the second half of the above).
bool server_loop_asleep(pid_t process, pid_t loop_thread);
// Stops an engine process (SIGSTOP) between two of its passes: stopped while
// its main thread sleeps in its wait for the queue's news, so that it holds
// no transaction that serve's writes would wait behind. An engine caught in
// a pass is let go on (SIGCONT) and stopped again later. False when it was
// never caught in its wait (within the machine-time bound).
bool stop_engine_between_passes(pid_t engine);
// How run_tool_apart sets a tgserver apart from the test's own rights.
enum class Apart {
    other_user,       // another user than the file's owner: root's tests run it as
                      // "nobody", others as themselves (who may not pass the mode bits)
    read_only_mount,  // the folder bound read-only in a mount namespace of its own
};
// Runs tgserver set apart, as run_tool does; its exit code (125: it could
// not be set apart here, as where user namespaces are not allowed) and its
// standard error.
ToolResult run_tool_apart(Apart how, const std::vector<std::string>& args,
                          const std::string& folder);
// Every command an operator runs on a database but init, each on the file
// given (its other arguments good ones), for a test of what every command
// does with one kind of file.
std::vector<std::vector<std::string>> commands_on(const std::string& db);

class ServerProcess {
  public:
    ServerProcess() = default;
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Starts "tgserver serve --db DB --port 0" plus the extra arguments and
    // waits for the port it prints. False when it did not come up.
    bool start(const std::string& db, const std::string& log_file,
               const std::vector<std::string>& extra = {});
    // Starts the server again after kill_with: the same database, log and
    // extra arguments, on the port it had. False when it did not come up.
    bool restart();
    // Ends the process with the signal and reaps it.
    void kill_with(int signal);
    // Runs another command of tgserver as this process (an engine of its
    // own, say), its standard error appended to the log file.
    bool run(const std::vector<std::string>& args, const std::string& log_file);
    // Waits (real time, bounded) for the process to end of itself and reaps
    // it; false when it still runs. *status: its wait status.
    bool wait_exit(int* status, int timeout_ms);
    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    // The server's log so far.
    std::string log() const;
    // The engine serve started last, from its log; 0 before it started one.
    pid_t engine_pid() const;
    // Waits (real time, bounded) until the log holds the text n times.
    bool wait_log(const std::string& text, int n, int timeout_ms);
    // Whether the server has taken every byte its clients sent, has nothing
    // on its way to them, and its loop sleeps in its wait (server_quiet).
    bool idle() const;

  private:
    // Spawns "tgserver serve" with the arguments, standard output to out_fd
    // (-1: inherited) and standard error appended to the log.
    bool spawn(const std::vector<std::string>& args, int out_fd);

    pid_t pid_ = -1;
    int port_ = 0;
    std::string db_;
    std::string log_file_;
    std::vector<std::string> extra_;
};

}  // namespace servertest
