#pragma once
// Virtual-key codes the tasks press, hold and release through AutomationObject::KeyPress,
// KeyDown and KeyUp. Digits and capital letters are their ASCII codes; F1 to F12 run from 112.

namespace orlo::keys {

inline constexpr int kBackspace = 8;
inline constexpr int kTab = 9;
inline constexpr int kEnter = 13;
inline constexpr int kCtrl = 17;
inline constexpr int kEsc = 27;
inline constexpr int kDelete = 46;

inline constexpr int k0 = 48, k1 = 49, k2 = 50, k3 = 51, k4 = 52, k5 = 53, k6 = 54, k7 = 55, k8 = 56, k9 = 57;

inline constexpr int kA = 65, kB = 66, kC = 67, kD = 68, kE = 69, kF = 70, kG = 71, kH = 72, kI = 73, kJ = 74,
                     kK = 75, kL = 76, kM = 77, kN = 78, kO = 79, kP = 80, kQ = 81, kR = 82, kS = 83, kT = 84,
                     kU = 85, kV = 86, kW = 87, kX = 88, kY = 89, kZ = 90;

inline constexpr int kF1 = 112, kF2 = 113, kF3 = 114, kF4 = 115, kF5 = 116, kF6 = 117, kF7 = 118, kF8 = 119,
                     kF9 = 120, kF10 = 121, kF11 = 122, kF12 = 123;

}  // namespace orlo::keys
