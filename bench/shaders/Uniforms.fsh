// Cheap, but reads every uniform a wallpaper is fed, so that each one is written and sent on
// every frame as it would be for a real wallpaper.
uniform vec2 iResolution;
uniform float iTime;
uniform vec2 iMouse;
uniform vec2 center;
uniform vec4 u_SinTime;
uniform vec4 u_CosTime;
uniform vec2 u_screenSize;

void main()
{
    vec2 uv = gl_FragCoord.xy / iResolution;
    vec2 pointer = iMouse / (2.0 * center);
    float wave = 0.5 + 0.5 * u_SinTime.w * u_CosTime.w + 0.0 * u_screenSize.x;
    gl_FragColor = vec4(uv * pointer, fract(iTime * 0.1) * wave, 1.0);
}
