/*
 * Runs a child process on POSIX and captures its output. runQuarrow builds argv and an optional
 * environment, then forks. In the child it points stdin at /dev/null and stdout and stderr at two
 * pipes, then applies chdir and the file-size limit before exec. The parent closes the write ends,
 * drains both pipes until end of file, then waits and turns the status into an exit code.
 */
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <utility>

#include <gtest/gtest.h>

#include "support/process.h"

namespace quarrow::test {
namespace {

// Reading both pipes together keeps a child that fills one from blocking; poll ignores a negative
// fd, and a read of 0 or a non-EINTR error closes that end.
void drain(int (&fds)[2], std::string& out, std::string& err) {
  pollfd polls[2] = {{fds[0], POLLIN, 0}, {fds[1], POLLIN, 0}};
  int open = (fds[0] >= 0) + (fds[1] >= 0);
  char buffer[65536];
  while (open > 0) {
    if (poll(polls, 2, -1) < 0) {
      if (errno == EINTR) {
        continue;
      }
      return;
    }
    for (int i = 0; i < 2; ++i) {
      if (polls[i].fd < 0 || polls[i].revents == 0) {
        continue;
      }
      ssize_t got = read(polls[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        (i == 0 ? out : err).append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        close(polls[i].fd);
        polls[i].fd = -1;
        --open;
      }
    }
  }
}

}  // namespace

std::filesystem::path quarrowExecutable() {
  return QUARROW_EXE_PATH;
}

std::filesystem::path inspectExecutable() {
  return QUARROW_INSPECT_EXE_PATH;
}

ProcessResult runQuarrow(const std::vector<std::filesystem::path>& arguments,
                         const ProcessOptions& options) {
  std::vector<std::string> texts{options.executable.empty()
                                     ? quarrowExecutable().string()
                                     : options.executable.string()};
  for (const auto& argument : arguments) {
    texts.push_back(argument.string());
  }
  std::vector<char*> argv;
  for (auto& text : texts) {
    argv.push_back(text.data());
  }
  argv.push_back(nullptr);

  int outPipe[2];
  int errPipe[2];
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0) {
    ADD_FAILURE() << "pipe failed";
    return {};
  }
  std::vector<char*> envp;
  std::vector<std::string> environment =
      options.environment.value_or(std::vector<std::string>{});
  for (auto& text : environment) {
    envp.push_back(text.data());
  }
  envp.push_back(nullptr);
  // pipeFds points into the array, so the -1 reaches drain, which skips that end; with no reader,
  // the child's writes there get EPIPE or SIGPIPE.
  for (auto [closed, pipeFds] : {std::pair{options.outputClosed, outPipe},
                                 std::pair{options.errorClosed, errPipe}}) {
    if (closed) {
      close(pipeFds[0]);
      pipeFds[0] = -1;
    }
  }
  pid_t child = fork();
  if (child == 0) {
    int nullInput = open("/dev/null", O_RDONLY);
    dup2(nullInput, 0);
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    for (int reader : {outPipe[0], errPipe[0]}) {
      if (reader >= 0) {
        close(reader);
      }
    }
    // As a shell starts it, whatever this process ignores.
    signal(SIGPIPE, SIG_DFL);
    if (!options.workingDirectory.empty() &&
        chdir(options.workingDirectory.c_str()) != 0) {
      // 127 reports a failed chdir here or a failed exec below.
      _exit(127);
    }
    if (options.fileSizeLimit) {
      rlimit limit{*options.fileSizeLimit, *options.fileSizeLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (options.environment) {
      execve(argv[0], argv.data(), envp.data());
    } else {
      execv(argv[0], argv.data());
    }
    _exit(127);
  }
  // These must close in the parent, or drain never sees end of file.
  close(outPipe[1]);
  close(errPipe[1]);
  ProcessResult result;
  int fds[2] = {outPipe[0], errPipe[0]};
  drain(fds, result.out, result.err);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // A death by signal maps to 128 plus its number, so SIGKILL reads as 137.
  result.exitCode =
      WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace quarrow::test
