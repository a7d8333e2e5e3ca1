#pragma once
// A failure that ends an analysis: `what()` is the detail for standard error, `reason()` the
// short text for the last stdout line (it never names the file).
#include <stdexcept>
#include <string>

namespace km::analyzer {

class AnalysisError : public std::runtime_error
{
public:
    AnalysisError(std::string reason, const std::string &detail)
        : std::runtime_error(detail), m_reason(std::move(reason))
    {
    }
    const std::string &reason() const { return m_reason; }

private:
    std::string m_reason;
};

} // namespace km::analyzer
