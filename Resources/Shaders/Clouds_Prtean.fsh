// Clouds Protean: a dawn sky of clouds that never hold their shape. The cloud masses are
// noise looked up through two layers of noise, each layer flowing on its own slow current,
// so they swell, fold and stream into one another; fluffy detail rides on top. The slope of
// the masses towards the sun gives the relief and the bright rims; colour follows the flow.
// The picture repeats every ten hours: each current swings a whole number of times in that.
// @period 36000
// It looks as it does at full size down to this render scale (bench/scale_quality.sh).
// @lowest-scale 0.4
//
// On a CPU rasteriser every operation here is paid for every pixel, those that depend only on
// the clock included, so the sky is built from as few lookups as keep its look: each warp layer
// is one lattice read for two values, and the relief comes from the slope the masses' own
// lookups give, not from a second lookup a step away.
#ifdef GL_ES
precision mediump float;
#endif

uniform float iTime;
uniform vec2 iMouse;
uniform vec2 center;
#ifdef GL_ES
varying lowp vec4 v_position;
#else
varying vec4 v_position;
#endif

// The lattice hash of the four corners of a cell: one square and one fract (sin() is slow on
// CPU rasterisers). Corner ids stay exact integers until they are scaled, so that
// neighbouring cells, which scale the same integer, agree on them; they stay in the low
// thousands, where the square keeps its precision.
vec4 cornerSquares(vec2 cell)
{
    vec4 q = ((cell.x + cell.y * 57.0) + vec4(0.0, 1.0, 57.0, 58.0)) * 0.0574 + 0.2278;
    return q * q;
}

// Value noise.
float noise(vec2 p)
{
    vec2 i = floor(p);
    vec2 f = p - i;
    f = f * f * (3.0 - 2.0 * f);
    vec4 h = fract(cornerSquares(i));
    vec2 r = mix(h.xz, h.yw, f.x);
    return mix(r.x, r.y, f.y);
}

// Two unrelated values of noise on one lattice: the cell, its weights and its corners' squares
// are shared, each square is read at two scales.
vec2 noise2(vec2 p)
{
    vec2 i = floor(p);
    vec2 f = p - i;
    f = f * f * (3.0 - 2.0 * f);
    vec4 sq = cornerSquares(i);
    vec4 a = fract(sq);
    vec4 b = fract(sq * 1.509);
    vec4 r = mix(vec4(a.xz, b.xz), vec4(a.yw, b.yw), f.x);
    return mix(r.xz, r.yw, f.y);
}

// Value noise and its slope (d/dx, d/dy), which costs a few products of what the value
// already needs.
vec3 noiseSlope(vec2 p)
{
    vec2 i = floor(p);
    vec2 f = p - i;
    vec2 u = f * f * (3.0 - 2.0 * f);
    vec2 du = (f - f * f) * 6.0;
    vec4 h = fract(cornerSquares(i));
    vec2 r = mix(h.xz, h.yw, u.x);
    vec2 across = h.yw - h.xz;
    return vec3(mix(r.x, r.y, u.y), du.x * mix(across.x, across.y, u.y), du.y * (r.y - r.x));
}

// The shape of the masses, two octaves, with its slope.
vec3 masses(vec2 p)
{
    return noiseSlope(p) * 0.66 + noiseSlope(p * 2.03 + vec2(1.7, 9.2)) * vec3(0.34, 0.69, 0.69);
}

const float PERIOD = 36000.0;

// A current that sways back and forth between 0 and 1, `swings` times in the period, easing
// to a stop at each turn; `phase` starts it mid-swing so nothing waits at a turn when the
// wallpaper is first selected.
float sway(float swings, float phase)
{
    float x = abs(fract(iTime * (swings / PERIOD) + phase) * 2.0 - 1.0);
    return x * x * (3.0 - 2.0 * x);
}

void main()
{
    // Design points are always 320 high: height-normalised, no stretching, no division.
    vec2 uv = (v_position.xy - center) * (1.0 / 320.0);
    vec2 m = clamp((iMouse - center) * (1.0 / 320.0), vec2(-1.0), vec2(1.0));

    // The sun, low and to the right behind the clouds; the pointer moves it a little.
    vec2 sun = vec2(0.48, 0.10) + m * vec2(0.25, 0.12);
    vec2 toSun = sun - uv;
    float sd2 = dot(toSun, toSun);
    float glow = max(1.0 - sd2 * 2.0, 0.0);
    glow *= glow;
    float core = max(1.0 - sd2 * 90.0, 0.0);
    core *= core * core;

    // Dawn behind: rose and peach low down, a clear blue-violet above.
    float y = clamp(uv.y * 0.9 + 0.5, 0.0, 1.0);
    vec3 sky = mix(vec3(1.0, 0.70, 0.58), vec3(0.34, 0.42, 0.72), y);
    sky = mix(sky, vec3(0.16, 0.22, 0.48), y * y);
    sky += vec3(1.0, 0.78, 0.50) * (glow * 0.45 + core * 1.2);

    // Currents of a few thousandths of a cell a second: the folding multiplies every
    // movement, so this is enough to remake the sky over a few minutes, never in a hurry.
    // Two swings (each way 4500 and 6000 s) drive all three currents, each its own mix of
    // them, so every layer drifts its own way; 4 and 3 swings only come round together after
    // the whole period.
    vec2 s = vec2(sway(4.0, 0.27), sway(3.0, 0.61));
    vec2 o1 = s * vec2(11.0, 8.0);
    vec2 o2 = s.yx * vec2(-9.0, 10.0);
    vec2 o3 = s * vec2(-5.0, 10.0) + s.yx * vec2(3.0, -4.0);

    vec2 p = uv * vec2(2.0, 2.4) + vec2(20.0, 30.0);
    vec2 w1 = noise2(p * 0.7 + o1);
    vec2 q = p + (w1 - 0.5) * 1.6;
    vec2 w2 = noise2(q + o2);
    vec2 pf = p + (w2 - 0.5) * 1.8 + o3;
    vec3 mass = masses(pf);
    // Fluffy detail is added in the unwarped frame (on its own slow current), so the edges
    // stay soft and torn instead of being smeared out by the folding.
    // The finest of these octaves hashes lattice ids near 37000, where the hash's square, as a
    // float, keeps steps of one half: its corners read 0 or 1/2, a coarse but real grain. An
    // octave finer still (ids near 75000) reads 0 at every corner, so there is none.
    vec2 pd = p * 5.3 + o1 * 1.7 + vec2(3.1, 6.6);
    float detail = noise(pd) * 0.48 + noise(pd * 2.07 + vec2(4.4, 1.9)) * 0.27
                 + noise(pd * 4.13 + vec2(7.7, 3.5)) * 0.16;
    float f = mass.x + (detail - 0.5) * 0.42;

    // Cloud body, a little thinner towards the bottom so the dawn shows below the masses.
    float body = clamp((f - 0.43 + uv.y * 0.10) * 8.0, 0.0, 1.0);
    body = body * body * (3.0 - 2.0 * body);

    // Relief: how much the masses rise over a short step towards the sun (the step is at most
    // an eighth of a cell, where the slope stands in well for a second lookup). Where they
    // thicken towards the sun this point lies in their shade; where they thin, the face is lit.
    float rise = dot(mass.yz, toSun) * (0.12 / (sqrt(sd2) + 0.05));
    float lit = clamp(0.70 - rise * 3.8 - (f - 0.5) * 0.9, 0.0, 1.0);

    // Thick cores go violet-grey, lit faces rose-gold, and the flow picks the tint between
    // lavender and peach so colour travels with the clouds.
    float carry = clamp(length(w2 - w1) * 1.8, 0.0, 1.0);
    vec3 shadow = mix(vec3(0.40, 0.40, 0.68), vec3(0.58, 0.44, 0.64), carry);
    vec3 light = mix(vec3(1.05, 0.93, 0.84), vec3(1.05, 0.82, 0.68), carry);
    vec3 cloud = mix(shadow, light, lit * lit * (3.0 - 2.0 * lit));
    // Thin edges near the sun glow: the silver (here golden) lining. Right in front of the
    // sun even thick cloud is lit through, rather than a dark blot on its disc.
    cloud += vec3(1.0, 0.75, 0.45) * ((1.0 - body) * (glow * 1.3 + core) + core * 0.8);

    vec3 col = mix(sky, cloud, body * 0.98);

    // Dither against banding in the long gradients. (Design points step by 320/height per
    // pixel; these weights keep neighbours apart at any size, and reading them is cheaper
    // here than gl_FragCoord.)
    col += (fract(dot(v_position.xy, vec2(2.7548777, 1.5698403))) - 0.5) * (1.0 / 255.0);
    gl_FragColor = vec4(clamp(col, 0.0, 1.0), 1.0);
}
