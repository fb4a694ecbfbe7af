// How a fuzzer's bytes become one host call: the number of requested outputs
// and the input arrays, of every kind a user can pass. The seed writer uses
// the same format (Writer below), so seeds stay readable in code.
//
// Format (a missing byte reads as 0):
//   call    := nlhs%6 nrhs%7 array{nrhs}
//   array   := kind dims body (an array the host refuses to create, for
//              its size, is passed as an empty double instead)
//   kind    := class (low 4 bits, Kind) | flags (Sparse, Complex, NDim, Slack)
//   dims    := [count%3 when NDim] dim{2, 3 or 4}; a dim byte below 0xF0 is
//              that value modulo (maxDim + 1), from 0xF0 on one of hugeDims
//   body    := full: pattern values [imaginary pattern values]
//              sparse: stored%(maxStored+1) (col row value [imag]){stored} [slack]
//              record: fields%(names+2) name{fields} (0 | 1 array){elements*fields},
//                      0 leaving that field of that element unset
//   value   := one byte (Value codes below); Raw is followed by the element's
//              own bytes (8 for a double; for a pattern's constant and a
//              sparse entry always the 8 bytes of a double)
#ifndef FUZZ_DECODER_H
#define FUZZ_DECODER_H

#include "standin/host.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

// What one target fuzzes and the bounds that keep honest work small, so that
// the time limit trips only on hangs.
struct Profile {
    const char* name;                     // the plug-in, build/mex/<name>.mexa64
    std::uint64_t maxDim;                 // largest dimension of an array that has elements
    std::uint64_t maxElements;            // of a full array (the last dimension drops to 0 beyond)
    std::uint64_t maxStored;              // entries of a sparse array
    std::vector<std::string> fieldNames;  // fields a record may carry (plus "other")
    std::size_t allocationLimit;          // bytes the host grants one array or block
};

// Defined by each target.
const Profile& profile();

struct Call {
    int nlhs = 0;
    std::vector<standin::Array> inputs;
};

Call decode(const std::uint8_t* data, std::size_t size, const Profile& p);

// A readable account of an array, for failure reports.
std::string describe(const mxArray* a);

// ---- the format's codes

enum Kind : std::uint8_t {
    Double = 0, Single, Int8, Uint8, Int16, Uint16, Int32, Uint32, Int64, Uint64,
    Logical, Char, Record, Double2, Double3, Double4  // 13..15 weigh double more
};
enum Flag : std::uint8_t { Sparse = 0x10, Complex = 0x20, NDim = 0x40, Slack = 0x80 };

// Dimensions from 0xF0 on.
inline constexpr std::uint64_t hugeDims[16] = {
    (1ull << 31) - 1, 1ull << 31, (1ull << 32) - 1, 1ull << 32, (1ull << 32) + 1,
    1ull << 53,       1ull << 62, (1ull << 63) - 1, 1ull << 63, ~0ull,
    46341,            3037000500, 65536,            1000000,    1ull << 40, (1ull << 40) + 1};

// Value codes: 0..63 the specials below, 0x40..0xBF the integers -16..111,
// 0xC0..0xFE quarters from -4 upward, 0xFF a raw element.
enum : std::uint8_t { IntBase = 0x40, QuarterBase = 0xC0, Raw = 0xFF };
constexpr int intOffset = 16;
extern const double specials[64];

// Element patterns of a full array.
enum Pattern : std::uint8_t { Each = 0, Constant, Ramp, Identity };

// ---- seeds

// Writes calls in the format above: Writer(nlhs, nrhs) starts a call, each
// method appends one array. Writer() writes bare arrays, for record fields.
class Writer {
public:
    Writer() = default;
    Writer(int nlhs, int nrhs);
    // Full array of kind k (with flags), values column-major; Complex takes im.
    Writer& full(std::uint8_t kind, const std::vector<std::uint64_t>& dims,
                 const std::vector<double>& re, const std::vector<double>& im = {});
    Writer& pattern(std::uint8_t kind, const std::vector<std::uint64_t>& dims, Pattern p,
                    double v = 0);
    Writer& scalar(double v) { return full(Double, {1, 1}, {v}); }
    Writer& empty(std::uint64_t m = 0, std::uint64_t n = 0) { return full(Double, {m, n}, {}); }
    struct Entry {
        std::uint64_t row, col;
        double value;
    };
    // Sparse double (kind Double or Logical, plus Complex) with these stored
    // entries (rows below 0xF0, or counted back from the last row from there),
    // and nzmax above the count by slack.
    Writer& sparse(std::uint64_t m, std::uint64_t n, const std::vector<Entry>& entries,
                   std::uint8_t kind = Double, std::uint8_t slack = 0,
                   const std::vector<double>& im = {});
    // Record of the given dims; fields by index into the profile's names
    // (beyond them: "other"); values element-major, an empty Writer leaves
    // the field unset.
    Writer& record(const std::vector<std::uint64_t>& dims, const std::vector<std::uint8_t>& names,
                   const std::vector<Writer>& values);
    // Appends the arrays another Writer() wrote.
    Writer& array(const Writer& bare) {
        bytes_.insert(bytes_.end(), bare.bytes_.begin(), bare.bytes_.end());
        return *this;
    }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    void dims(std::uint8_t kind, const std::vector<std::uint64_t>& d);
    void dim(std::uint64_t d);
    void value(double v);
    std::vector<std::uint8_t> bytes_;
};

}  // namespace fuzz

#endif
