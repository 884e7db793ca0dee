#pragma once
// The card route: the account follows the war chariot through five checkpoints over 王城,
// 南郊 and 边境, takes each checkpoint's mini-game (finger-guessing or a cultivation check)
// and the red packet at the last one.
//
// Run-state protocol: "停止" stops, "下一点" (from the field action "下一点") makes a
// waiting check-in give up its checkpoint, and the check-in that takes the signal writes
// "1" into its own run-state so the signal acts once.

#include "orlo/core/row.h"

namespace orlo {

void CardRoute(const Row& row);
// Goes to the world-map point and waits for checkpoint n's mini-game.
void CardCheckIn(const Row& row, int x, int y, int n);
void GoToCardPoint(const Row& row, int x, int y);
void CentreClick(const Row& row);
// Walks from 王城 until the map name reads "南郊". No stop check.
void WalkToSouthSuburb(const Row& row);
// Walks from 南郊 until the map name reads "边境" or the row is asked to stop.
void WalkToBorder(const Row& row);
// The flag point 5 trip and the check-in at checkpoint 5 that follows it.
void FlyToFlagPoint5AndCheckIn(const Row& row);

}  // namespace orlo
