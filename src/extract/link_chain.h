#ifndef QUARROW_EXTRACT_LINK_CHAIN_H_
#define QUARROW_EXTRACT_LINK_CHAIN_H_

#include <unordered_set>

namespace quarrow {

class JsonValue;

// The entries, by identity, that the links being followed have resolved to.
// The walk is depth first, so the chain grows and shrinks like a stack; a set
// keeps the membership test constant-time however long the chain gets.
class LinkChain {
 public:
  bool contains(const JsonValue* target) const {
    return targets_.contains(target);
  }
  // Adds `target`; false when it is already there.
  bool add(const JsonValue* target) { return targets_.insert(target).second; }
  void remove(const JsonValue* target) { targets_.erase(target); }

 private:
  std::unordered_set<const JsonValue*> targets_;
};

}  // namespace quarrow

#endif  // QUARROW_EXTRACT_LINK_CHAIN_H_
