// Where the sun stands: the unit vector towards it from an azimuth and altitude, and its position in
// the sky at a place, date and local solar time.
#pragma once

#include "render/height_field.h"

// Towards the sun in world axes (X east, Y up, Z south): azimuth in degrees clockwise from north
// (90 east, 270 west), altitude in degrees above the horizon.
TVector3 SunDirection(double azimuthDegrees, double altitudeDegrees);

struct TSunPosition {
    double Azimuth = 0;   // degrees clockwise from north, 0 to 360
    double Altitude = 0;  // degrees above the horizon; negative at night
};

// A calendar date and a time of day on the local mean solar clock (noon when the mean sun crosses the
// meridian).
struct TSolarTime {
    int Year = 2000;
    int Month = 1;  // 1 to 12
    int Day = 1;    // 1 to the month's length
    int Hour = 12;  // 0 to 23
    int Minute = 0;
};

// Days in a month of a year of the Gregorian calendar.
int DaysInMonth(int year, int month);

// The sun's position at `latitudeDegrees` at that time: the declination and the equation of time by
// the Fourier series of the NOAA's solar calculations (about 0.2 degrees).
TSunPosition SolarPosition(const TSolarTime& time, double latitudeDegrees);
