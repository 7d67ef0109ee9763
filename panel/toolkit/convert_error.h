// EConvertError: the exception the toolkit's text conversions throw. Its
// text is the message shown to the user.
#ifndef PANEL_TOOLKIT_CONVERT_ERROR_H
#define PANEL_TOOLKIT_CONVERT_ERROR_H

#include <stdexcept>
#include <string>

namespace toolkit {

class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace toolkit

#endif
