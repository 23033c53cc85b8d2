#ifndef QUARROW_EXTRACT_LINK_CHAIN_H_
#define QUARROW_EXTRACT_LINK_CHAIN_H_

#include <unordered_set>

namespace quarrow {

class JsonValue;

// The directories, by identity, that links have led to and that are being
// extracted right now. The walk is depth first, so the chain grows and
// shrinks like a stack; a set keeps the membership test constant-time.
class LinkChain {
 public:
  bool contains(const JsonValue* target) const {
    return targets_.contains(target);
  }
  void add(const JsonValue* target) { targets_.insert(target); }
  void remove(const JsonValue* target) { targets_.erase(target); }

 private:
  std::unordered_set<const JsonValue*> targets_;
};

}  // namespace quarrow

#endif  // QUARROW_EXTRACT_LINK_CHAIN_H_
