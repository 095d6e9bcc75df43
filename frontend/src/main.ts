import { createApp } from 'vue'
import { provideGlobalConfig } from 'element-plus'
import zhCn from 'element-plus/es/locale/lang/zh-cn'
import 'dayjs/locale/zh-cn'
import App from './App.vue'

const app = createApp(App)
// The kit's own texts (confirm buttons, dialog close labels, the date picker) in Chinese.
// Global, so that the boxes opened from code, outside the component tree, speak it too.
provideGlobalConfig({ locale: zhCn }, app, true)
app.mount('#app')
