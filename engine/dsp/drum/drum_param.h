#pragma once

namespace tavi::tm {

// Rows of the drum machine's parameter table that the machine and its body
// read by name; the exciter layers read theirs from a base (0 or 7) instead.
inline constexpr int drumExc1Base = 0;
inline constexpr int drumExc2Base = 7;
inline constexpr int drumBleed = 14;
inline constexpr int drumResType = 15;
inline constexpr int drumResTune = 16;
inline constexpr int drumResDecay = 17;
inline constexpr int drumResTone = 18;
inline constexpr int drumResLevel = 19;
inline constexpr int drumResAux1 = 20;
inline constexpr int drumResAux2 = 21;
inline constexpr int drumResRev = 22;
inline constexpr int drumDistAmt = 23;
inline constexpr int drumDistBias = 24;
inline constexpr int drumDistFold = 25;
inline constexpr int drumDistPos = 26;
inline constexpr int drumLevel = 27;
inline constexpr int drumExc1Width = 28;
inline constexpr int drumExc2Width = 29;

}  // namespace tavi::tm
