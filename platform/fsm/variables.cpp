/*
 * Looks a variable up without creating it; null when absent.
 */
#include "platform/fsm/variables.h"

namespace kelo {

FsmValue* FsmVariables::find(std::string_view name) {
    auto it = values_.find(name);
    return it == values_.end() ? nullptr : &it->second;
}

}  // namespace kelo
