// Drives the library's build of HiGHS (its changes: tools/build_highs.py)
// on a model file, with an interrupt callback that records the phase each
// stop check names and interrupts the solve at the K-th check of one phase;
// prints what the engine did.  test_highs_patches.py builds and runs it.
//
//   highs_patches MODEL PHASE K [OPTION=VALUE ...]
//                                  the solve, interrupted as said, with
//                                  the engine's options given (PHASE *:
//                                  at the K-th check of any phase;
//                                  restart:R: at the K-th check of any
//                                  phase after the engine logs its R-th
//                                  restart)
//   highs_patches MODEL - 0 ...    the solve to its end
//   highs_patches --hash           the hash table's shrink on erase
//
// Output, one fact a line: "status <model status>", "checks <phase> <n>"
// for each phase seen before the interrupt, "stopped <phase>" for the
// check interrupted, "after <phase>" for each check
// after it, "warning <text>" for each warning or error the engine logs,
// "dual_bound <v>", "objective <v>", "nodes <n>".
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "Highs.h"
#include "util/HighsHash.h"

namespace {

// A value whose moves are counted: the hash table moves every entry when it
// is rebuilt at another size.
long long g_moves = 0;
struct Counted {
  int v = 0;
  Counted() = default;
  explicit Counted(int v) : v(v) {}
  Counted(Counted&& o) noexcept : v(o.v) { ++g_moves; }
  Counted& operator=(Counted&& o) noexcept {
    v = o.v;
    ++g_moves;
    return *this;
  }
};

// Keys whose home slots in a table of 2^bits slots are each slot of
// [first, first + count) once.
std::vector<int> keys_at(int bits, unsigned first, unsigned count, int& next) {
  std::vector<int> keys;
  std::vector<bool> taken(count, false);
  while (keys.size() < count) {
    const int k = next++;
    const unsigned slot = HighsHashHelpers::hash(k) >> (64 - bits);
    if (slot >= first && slot < first + count && !taken[slot - first]) {
      taken[slot - first] = true;
      keys.push_back(k);
    }
  }
  return keys;
}

// A table of 4,096 slots holds a run of 300 keys with consecutive home
// slots and 1,500 others, which are then erased.  Below a quarter of the
// slots it shrinks; at 2,048 slots the run's keys need 300 slots from 150
// homes, farther than the probe limit of 127, so the table grows straight
// back.  Prints the moves the erasures made and whether every key of the
// run is still found.
int hash_case() {
  const int bits = 12;
  int next = 0;
  std::vector<int> run = keys_at(bits, 0, 300, next);
  std::vector<int> others = keys_at(bits, 1024, 1500, next);
  HighsHashTable<int, Counted> table;
  for (int k : run) table.insert(k, Counted(k));
  for (int k : others) table.insert(k, Counted(k));
  g_moves = 0;
  for (int k : others) table.erase(k);
  bool found = table.size() == (HighsInt)run.size();
  for (int k : run) {
    const Counted* c = table.find(k);
    found = found && c != nullptr && c->v == k;
  }
  std::printf("erased %zu\nmoves %lld\nfound %d\n", others.size(), g_moves, found ? 1 : 0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--hash") return hash_case();
  if (argc < 4) {
    std::fprintf(stderr, "usage: highs_patches MODEL PHASE K [OPTION=VALUE ...] | --hash\n");
    return 2;
  }
  const std::string phase = argv[2];
  const int k = std::atoi(argv[3]);
  Highs h;
  // The log goes to the callback alone (its warnings are facts).
  h.setOptionValue("output_flag", true);
  h.setOptionValue("log_to_console", false);
  h.setOptionValue("threads", 1);
  for (int i = 4; i < argc; ++i) {
    const std::string option = argv[i];
    const size_t eq = option.find('=');
    if (eq == std::string::npos ||
        h.setOptionValue(option.substr(0, eq), option.substr(eq + 1)) != HighsStatus::kOk) {
      std::fprintf(stderr, "cannot set %s\n", argv[i]);
      return 2;
    }
  }
  if (h.readModel(argv[1]) == HighsStatus::kError) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 2;
  }
  std::map<std::string, int> seen;
  int total = 0;
  // PHASE restart:R: the restart after which checks are counted.
  const int restart = phase.rfind("restart:", 0) == 0 ? std::atoi(phase.c_str() + 8) : 0;
  int restarts = 0;
  std::string stopped;
  std::vector<std::string> after, warnings;
  bool interrupted = false;
  h.setCallback(
      [&](int type, const std::string& message, const HighsCallbackOutput* out,
          HighsCallbackInput* in, void*) {
        if (type == kCallbackLogging && out != nullptr &&
            (out->log_type == HighsLogType::kWarning || out->log_type == HighsLogType::kError)) {
          warnings.push_back(message.substr(0, message.find('\n')));
          return;
        }
        if (type == kCallbackLogging && message.find("restarting") != std::string::npos) ++restarts;
        if (type != kCallbackMipInterrupt || in == nullptr) return;
        if (interrupted) {
          after.push_back(message);
          in->user_interrupt = true;
          return;
        }
        const int n = ++seen[message];
        if (phase == "*" || (restart > 0 && restarts >= restart)) ++total;
        if (phase == "*" || restart > 0 ? total == k : n == k && message == phase) {
          interrupted = true;
          stopped = message;
          in->user_interrupt = true;
        }
      },
      nullptr);
  h.startCallback(kCallbackMipInterrupt);
  h.startCallback(kCallbackLogging);
  h.run();
  const HighsInfo& info = h.getInfo();
  std::printf("status %s\n", h.modelStatusToString(h.getModelStatus()).c_str());
  for (const auto& s : seen) std::printf("checks %s %d\n", s.first.c_str(), s.second);
  if (interrupted) std::printf("stopped %s\n", stopped.c_str());
  for (const auto& a : after) std::printf("after %s\n", a.c_str());
  for (const auto& w : warnings) std::printf("warning %s\n", w.c_str());
  std::printf("dual_bound %.17g\nobjective %.17g\nnodes %lld\n", info.mip_dual_bound,
              info.objective_function_value, (long long)info.mip_node_count);
  return 0;
}
