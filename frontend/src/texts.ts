// The page's messages and confirm boxes, side by side so they can be read and checked together.
// Labels, placeholders and column titles stay in the templates that draw them.

export const texts = {
  // main window
  settingsSaved: '设置已保存',
  saveFailed: '保存失败: ',
  upToDate: '当前已是最新版本 v',
  checkFailed: '检测更新失败: ',
  updateConfirmTitle: '检测升级',
  updateConfirmLine1: (remote: string, local: string) =>
    `发现新版本 v${remote}（当前 v${local}），是否立即升级？`,
  updateConfirmLine2: '升级过程中程序将自动退出并重启。',
  updateConfirmRunning: (names: string[]) =>
    `正在执行的任务将在升级时中断，重启后自动继续：${
      names.length > 5 ? `${names.slice(0, 5).join('、')} 等 ${names.length} 个任务` : names.join('、')
    }`,
  updateNow: '立即升级',
  updateLater: '暂不升级',
  updatePreparing: '正在准备升级...',
  updateFailed: '升级失败: ',
  quitTitle: '退出程序',
  quitLine1: '确定退出 Velmorin 吗？',
  quitLine2: '未完成的任务可下次启动后从断点继续。',
  quitConfirm: '退出',
  quitCancel: '取消',
  dropNeedsFolder: '复制文件夹页请拖入文件夹',
  dropNoFiles: '未找到可添加的文件',
  dropNeedsDesktop: '浏览器中无法取得拖入文件的路径，拖放文件请使用桌面窗口',
  recoverTitle: '任务恢复',
  recoverMessage: (names: string) => `检测到未完成的任务：${names}。是否从断点继续执行？`,
  recoverConfirm: '继续执行',
  recoverCancel: '暂不处理',
  recoverFailed: (name: string) => `任务 ${name} 启动失败: `,
  // The run the user confirms was started a moment before by the due-time scan.
  recoverRunning: (name: string) => `任务 ${name} 已在执行中`,
  shutdownTitle: '自动关机倒计时',
  shutdownMessage: (sec: number) => `任务已完成，系统将在 ${sec} 秒后自动关机。`,
  shutdownCancel: '取消关机',
  shutdownAck: '知道了',
  shutdownCancelled: '已取消关机',

  // task forms
  needSource: '请输入或选择源目录',
  needTarget: '请输入或选择目标目录',
  needFiles: '请先添加文件',
  needRowTarget: (path: string) => `请为 ${path} 输入或选择目标目录`,
  started: '任务已开始执行',
  queued: '任务已加入计划',
  pickSource: '选择源目录',
  pickTarget: '选择目标目录',
  pickRowTarget: '选择该文件的目标目录',

  // editing a task (the forms in the list's dialog)
  editTitle: (name: string) => `编辑任务：${name}`,
  saved: '任务已保存',
  resetTitle: '重置进度确认',
  resetMessage: '修改源目录、目标目录或文件列表会清除该任务已记录的进度，下次执行将从头开始。确定保存吗？',
  resetConfirm: '保存并重置进度',
  resetCancel: '取消',
  duplicated: (name: string) => `已复制为新任务「${name}」`,

  // shutdown reminder (forms and task list)
  reminderTitle: '关机提醒',
  reminderMessage: '当前存在多个未完成任务，完成后关机可能导致其他任务未跑完即关机。仍要开启吗？',
  reminderKeep: '仍要开启',
  reminderDrop: '不开启',

  // task list
  doneWithFailures: (n: number) => `已完成（${n} 个失败）`,
  pausing: '正在暂停…',
  cancelling: '正在取消…',
  noneMatchedFilter: '没有符合过滤条件的文件',

  // what a typed extension list is read as (copy options)
  filterTakes: (exts: string[]) => `将只复制：${exts.join('、')}`,
  filterLeaves: (exts: string[]) => `将排除：${exts.join('、')}`,

  // the notice when a task ends out of sight (browser mode; the desktop shell has its own)
  noticeTitle: 'Velmorin',
  noticeDone: (name: string) => `任务「${name}」完成`,
  noticeDoneWithFailures: (name: string, n: number) => `任务「${name}」完成（${n} 个失败）`,
  noticeFailed: (name: string) => `任务「${name}」失败`,

  // a task's run history (the drawer)
  pickExportFolder: '选择导出目录',
  exported: (path: string) => `失败清单已导出：${path}`,
  deleteTitle: '删除确认',
  deleteMessage: (name: string) => `确定删除任务「${name}」吗？`,
  deleteSelectedMessage: (n: number) => `确定删除所选的 ${n} 个任务吗？`,
  scheduleSet: '定时已设置',
  scheduleCleared: '定时已取消',

  // the page's own pickers (browser mode)
  pickFiles: '选择文件',
  pickerUp: '上一级',
  pickerGo: '打开',
  pickerEmpty: '此文件夹为空',
  pickerCancel: '取消',
  pickerChooseFolder: '选择此文件夹',
  pickerChooseFiles: (n: number) => `添加所选文件（${n}）`,

  // bridge
  backendUnreachable: '无法连接 Velmorin 后台',
  connectionLost: '与 Velmorin 后台的连接已断开',
} as const
