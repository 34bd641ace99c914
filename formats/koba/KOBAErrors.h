#pragma once
// The failures of the KOBA coder and decoders, each thrown through the base library's body path.

namespace NSKOBA {

// The media ran out where the stream needed another word (a logic domain error, "bad format").
[[noreturn]] void ThrowBadFormat();
// A code that no compressor writes: a divisor or value beyond 32 bits, or a parameter of 0.
[[noreturn]] void ThrowBadCode();
// The word buffer of the fast decoder is exhausted and nobody refills it.
[[noreturn]] void ThrowUnderflow();
// Material whose running averages wrapped to a parameter of 0, which the code cannot express.
[[noreturn]] void ThrowUncodable();

} // namespace NSKOBA
