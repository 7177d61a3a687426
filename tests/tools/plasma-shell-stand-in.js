#!/usr/bin/env node
// Stands in for plasmashell's script engine: runs the script given as the
// argument (of an org.kde.PlasmaShell.evaluateScript call, handed over by
// plasma_shell_stand_in) against the desktops kept as JSON in
// $ZARVO_PLASMA_DESKTOPS, writes them back, and prints what the script printed.
// The screens, each [x, y, width, height] in the shell's numbering, are kept
// as JSON in $ZARVO_PLASMA_SCREENS; without it the shell knows of none.
//
// Each desktop: {"id": 1, "screen": 0, "wallpaperPlugin": "org.kde.image",
//                "config": {"Wallpaper/org.kde.image/General": {"Image": "..."}}}
// (a desktop without "screen" is on none, as another activity's may be).
'use strict';
const fs = require('fs');

const file = process.env.ZARVO_PLASMA_DESKTOPS;
const script = process.argv[2];
if (!file || script === undefined) {
    process.exit(1);
}
const desktopsKept = JSON.parse(fs.readFileSync(file, 'utf8'));
const screensFile = process.env.ZARVO_PLASMA_SCREENS;
const screens = screensFile ? JSON.parse(fs.readFileSync(screensFile, 'utf8')) : [];

function desktopObject(kept) {
    const group = (d) => d.currentConfigGroup.join('/');
    return {
        currentConfigGroup: [],
        get id() { return kept.id; },
        get screen() { return 'screen' in kept ? kept.screen : -1; },
        get wallpaperPlugin() { return kept.wallpaperPlugin; },
        set wallpaperPlugin(plugin) { kept.wallpaperPlugin = String(plugin); },
        get configKeys() { return Object.keys(kept.config[group(this)] || {}); },
        readConfig(key) {
            const values = kept.config[group(this)] || {};
            return key in values ? values[key] : '';
        },
        writeConfig(key, value) {
            const name = group(this);
            kept.config[name] = kept.config[name] || {};
            kept.config[name][key] = value;
        },
    };
}

let printed = '';
const shell = {
    desktops: () => desktopsKept.map(desktopObject),
    print: (text) => { printed += String(text); },
    screenGeometry: (screen) => {
        const [x, y, width, height] = screens[screen] || [0, 0, 0, 0];
        return {x, y, width, height};
    },
};
try {
    new Function('desktops', 'print', 'screenCount', 'screenGeometry', script)(
        shell.desktops, shell.print, screens.length, shell.screenGeometry);
} catch (error) {
    process.stderr.write(String(error) + '\n');
    process.exit(1);
}
fs.writeFileSync(file, JSON.stringify(desktopsKept, null, 1));
process.stdout.write(printed);
