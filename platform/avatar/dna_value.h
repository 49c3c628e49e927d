#pragma once
// DNA values as the avatar package holds them: a body-shape value by name, and the ordered set of
// values a race or an avatar is given up front.

#include <string>
#include <vector>

namespace kelo {

// One DNA value: its name ("headSize", "height" ...) and value, normally 0 to 1 with 0.5 neutral.
struct DnaValue {
    std::string name;
    float value = 0.0f;
};

// An ordered list of DNA values, applied in list order.
struct PredefinedDna {
    std::vector<DnaValue> values;
};

}  // namespace kelo
