// What the recording wrappers of every seam share: each call written down as a
// line of text, in order, and failures queued by call name. A queued failure
// takes a call of its name once `after` more of them have been passed on;
// several queue, each counting from the one before.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

template <typename Result>
struct CallLog {
  std::vector<std::string> calls;

  std::vector<std::string> TakeCalls() {  // returns and clears
    std::vector<std::string> taken;
    taken.swap(calls);
    return taken;
  }
  std::vector<std::string> CallsStartingWith(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& call : calls) {
      if (call.rfind(prefix, 0) == 0) found.push_back(call);
    }
    return found;
  }
  void Fail(const std::string& call, Result result, int32_t after = 0) {
    failures[call].push_back(Failure{result, after});
  }
  // Forgets the failures still queued: every call is passed on again.
  void ClearFails() { failures.clear(); }

 protected:
  // True, with the queued result, when a failure takes this call now.
  bool TakeFailure(const std::string& call, Result* result) {
    auto queued = failures.find(call);
    if (queued == failures.end() || queued->second.empty()) return false;
    Failure& next = queued->second.front();
    if (next.after > 0) {
      next.after -= 1;
      return false;
    }
    *result = next.result;
    queued->second.pop_front();
    return true;
  }

 private:
  struct Failure {
    Result result;
    int32_t after;
  };
  std::map<std::string, std::deque<Failure>> failures;
};
